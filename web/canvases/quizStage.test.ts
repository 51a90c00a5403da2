import { describe, expect, it } from 'vitest';
import { liveQuiz, slide, testContext } from '../stores/quiz/quizFixtures';
import { normaliseQuizState, type QuizState } from '../stores/quiz/quizModel';
import * as play from '../stores/quiz/quizPlay';
import { countdownColour, optionTiles, stageStatus, stageView } from './quizStage';

const base = () => liveQuiz(2, ['Ann', 'Ben'], { slides: [slide(1, { correctIndex: 2 }), slide(2)] });
const ctx = testContext();

const steps: Array<[string, (s: QuizState) => QuizState, string[], string]> = [
  ['nothing chosen', (s) => s, ['neutral', 'neutral', 'neutral', 'neutral'], 'Waiting for an answer'],
  ['a choice', (s) => play.selectAnswer(s, 0)!, ['selected', 'neutral', 'neutral', 'neutral'], 'A selected · Is that your final answer?'],
  ['a locked choice', (s) => play.lockAnswer(play.selectAnswer(s, 1)!, 0)!, ['neutral', 'locked', 'neutral', 'neutral'], 'Final answer locked'],
  [
    'a wrong reveal',
    (s) => normaliseQuizState(play.revealAnswer(play.lockAnswer(play.selectAnswer(s, 1)!, 0)!, ctx)!.state),
    ['muted', 'wrong', 'correct', 'muted'],
    'Correct answer: C',
  ],
  [
    'a right reveal',
    (s) => normaliseQuizState(play.revealAnswer(play.lockAnswer(play.selectAnswer(s, 2)!, 0)!, ctx)!.state),
    ['muted', 'muted', 'correct', 'muted'],
    'Correct answer',
  ],
];

describe('quiz stage', () => {
  it.each(steps)('with %s', (_, step, states, status) => {
    const state = step(base());
    expect(optionTiles(state).map((t) => t.state)).toEqual(states);
    expect(stageStatus(state)).toBe(status);
  });

  it('never marks the correct option, nor leaves it out, before the reveal', () => {
    for (const r of [0, 0.25, 0.5, 0.75, 0.999]) {
      const state = play.useLifeline(base(), 'fifty-fifty', '', () => r)!;
      const tiles = optionTiles(state);
      expect(tiles.some((t) => t.state === 'correct')).toBe(false);
      expect(tiles[2].hidden).toBe(false);
      expect(tiles.filter((t) => t.hidden)).toHaveLength(2);
    }
  });

  it('shows a 50/50 only to the participant who used it', () => {
    const used = play.useLifeline(base(), 'fifty-fifty', '', () => 0)!;
    expect(optionTiles({ ...used, activeParticipantId: 'p2' }).some((t) => t.hidden)).toBe(false);
  });

  it.each([
    [0, 'tavrelin', '#f87171'],
    [-3, 'spotlight', '#f87171'],
    [10, 'game-show', '#fbbf24'],
    [10.5, 'tavrelin', '#4ade80'],
    [30, 'game-show', '#fde68a'],
    [30, 'spotlight', '#a5f3fc'],
  ] as const)('countdown at %d in %s is %s', (remaining, theme, colour) => {
    expect(countdownColour(remaining, theme)).toBe(colour);
  });

  it('falls back to the question view when the intro or featured participant is missing', () => {
    expect(stageView({ ...base(), audienceView: 'intro' })).toBe('question');
    expect(stageView({ ...base(), audienceView: 'participant', featuredParticipantId: 'gone' })).toBe('question');
    expect(stageView({ ...base(), audienceView: 'leaderboard' })).toBe('leaderboard');
  });
});
