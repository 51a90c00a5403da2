import { describe, expect, it } from 'vitest';
import { buildQuizCollaborationSection } from './collaborationSection';
import { liveQuiz, slide, testContext } from './quizFixtures';
import { normaliseQuizState, type QuizState } from './quizModel';
import * as play from './quizPlay';

// A question whose correct answer text appears nowhere else in the deck.
const secretDeck = () =>
  liveQuiz(3, ['Ann', 'Ben'], { slides: [slide(1, { options: ['Exodus', 'Genesis-SECRET', 'Matthew', 'Psalms'], correctIndex: 1 }), slide(2), slide(3)] });

const steps: Array<[string, (s: QuizState) => QuizState]> = [
  ['waiting', (s) => s],
  ['selected', (s) => play.selectAnswer(s, 0)!],
  ['locked', (s) => play.lockAnswer(play.selectAnswer(s, 2)!, 0)!],
  ['lifeline', (s) => play.useLifeline(s, 'fifty-fifty', '', () => 0.4)!],
];

describe('quiz section of a collaboration snapshot', () => {
  it.each(steps)('carries no correct answer while %s', (status, step) => {
    const section = buildQuizCollaborationSection(normaliseQuizState(step(secretDeck())))!;
    const text = JSON.stringify(section);
    expect(text).not.toMatch(/correctIndex|hiddenOption|revealed/);
    expect(Object.keys(section).sort()).toEqual(
      ['activeParticipantName', 'answerStatus', 'availableQuestionNumbers', 'currentQuestionNumber', 'leaderboard', 'name', 'options', 'phase', 'prompt', 'selectedAnswerLabel', 'totalQuestions', 'usedQuestionNumbers'].sort(),
    );
    expect(section.answerStatus).toBe(status === 'lifeline' ? 'waiting' : status);
  });

  it('tells right from wrong only after the reveal, and lists used questions', () => {
    const ctx = testContext();
    const wrong = normaliseQuizState(play.revealAnswer(play.lockAnswer(play.selectAnswer(secretDeck(), 0)!, 0)!, ctx)!.state);
    expect(buildQuizCollaborationSection(wrong)).toMatchObject({
      answerStatus: 'revealed-incorrect',
      selectedAnswerLabel: 'A',
      usedQuestionNumbers: [1],
      availableQuestionNumbers: [2, 3],
      leaderboard: [{ name: 'Ann', score: 0 }, { name: 'Ben', score: 0 }],
    });
    const right = normaliseQuizState(play.revealAnswer(play.lockAnswer(play.selectAnswer(secretDeck(), 1)!, 0)!, ctx)!.state);
    expect(buildQuizCollaborationSection(right)!.answerStatus).toBe('revealed-correct');
  });

  it('is left out while the deck is empty and labels only A to D', () => {
    expect(buildQuizCollaborationSection(liveQuiz(0, ['Ann']))).toBeUndefined();
    const six = liveQuiz(1, ['Ann'], { slides: [slide(1, { options: ['a', 'b', 'c', 'd', 'e', 'f'] })], selectedAnswer: 4 });
    expect(buildQuizCollaborationSection(six)).toMatchObject({ selectedAnswerLabel: null, answerStatus: 'selected', prompt: 'Prompt 1?' });
  });
});
