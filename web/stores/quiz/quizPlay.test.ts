import { describe, expect, it } from 'vitest';
import { liveQuiz, slide, testContext } from './quizFixtures';
import { normaliseQuizState, type QuizState } from './quizModel';
import * as play from './quizPlay';
import { rankParticipants, jointLeaders } from './quizRanking';

const ctx = testContext();

/** Select, lock and reveal `answer` for the active participant. */
function answer(state: QuizState, index: number): QuizState {
  const locked = play.lockAnswer(play.selectAnswer(state, index)!, ctx.now)!;
  return normaliseQuizState(play.revealAnswer(locked, ctx)!.state);
}

describe('pass points', () => {
  it.each([
    ['half', 50, 25, 13],
    ['half', 50, 100, 50],
    ['percentage', 33, 100, 33],
    ['percentage', 150, 100, 100],
    ['fixed', 250, 10, 250],
    ['full', 0, 300, 300],
    ['off', 50, 300, 0],
  ] as const)('%s (%i) of %i → %i', (mode, value, points, awarded) => {
    expect(play.passPoints(mode, value, points)).toBe(awarded);
  });

  it('awards the pass points only to a correct answer on the passed question', () => {
    let s = liveQuiz(1, ['Ann', 'Ben'], { passScoringMode: 'half', slides: [slide(1, { points: 25 })] });
    s = answer(s, 0);
    expect(s.participants[0].score).toBe(0);
    s = normaliseQuizState(play.passQuestionTo(s, 'p2')!);
    expect(s).toMatchObject({ activeParticipantId: 'p2', bonusAttempt: true, answerRevealed: false, selectedAnswer: null });
    s = answer(s, 1);
    expect(s.participants[1].score).toBe(13);
    expect(s.results.map((r) => [r.bonus, r.pointsAwarded])).toEqual([[false, 0], [true, 13]]);
  });
});

describe('revealing', () => {
  it('records the result with letters and texts and marks the question used once', () => {
    const s = answer(liveQuiz(2, ['Ann', 'Ben']), 1);
    expect(s.participants[0].score).toBe(100);
    expect(s.usedSlideIds).toEqual(['q1']);
    expect(s.results[0]).toMatchObject({
      correct: true,
      questionNumber: 1,
      selectedLabel: 'B',
      selectedText: 'Bravo',
      correctLabel: 'B',
      participantName: 'Ann',
      questionPrompt: 'Prompt 1?',
    });
  });

  it('scores 0 for a second correct answer to the same question by the same participant', () => {
    let s = answer(liveQuiz(2, ['Ann']), 1);
    s = normaliseQuizState(play.previous(play.next(s)!)!);
    s = answer(s, 1);
    expect(s.results.map((r) => r.pointsAwarded)).toEqual([100, 0]);
    expect(s.participants[0].score).toBe(100);
    expect(s.usedSlideIds).toEqual(['q1']);
  });

  it.each([
    ['not locked', (s: QuizState) => play.selectAnswer(s, 1)!],
    ['ended', (s: QuizState) => ({ ...play.lockAnswer(play.selectAnswer(s, 1)!, 0)!, gameEnded: true })],
  ])('is ignored when %s', (_, prepare) => {
    expect(play.revealAnswer(prepare(liveQuiz(1, ['Ann'])), ctx)).toBeNull();
  });
});

describe('passing', () => {
  it('passes to the next participant without a result, wrapping round the list', () => {
    // Ben is active; Cat already answered; Ann comes next after wrapping.
    let s = liveQuiz(1, ['Ann', 'Ben', 'Cat'], { passScoringMode: 'full', maximumPasses: 5, activeParticipantId: 'p3', format: 'pick' });
    s = answer(s, 0);
    s = answer(normaliseQuizState(play.passQuestionTo(s, 'p2')!), 0);
    const next = play.passQuestionToNext(s)!;
    expect(next.activeParticipantId).toBe('p1');
    s = answer(normaliseQuizState(next), 0);
    expect(play.passQuestionToNext(s)).toBeNull();
  });

  it('refuses more passes than the maximum, an answered target, or passing before the reveal', () => {
    let s = liveQuiz(1, ['Ann', 'Ben', 'Cat'], { passScoringMode: 'half', maximumPasses: 1 });
    expect(play.passQuestionTo(s, 'p2')).toBeNull();
    s = answer(s, 0);
    expect(play.passQuestionTo(s, 'p1')).toBeNull();
    s = answer(normaliseQuizState(play.passQuestionTo(s, 'p2')!), 0);
    expect(play.canPass(s)).toBe(false);
    expect(play.passQuestionTo(s, 'p3')).toBeNull();
    expect(play.passQuestionTo(answer(liveQuiz(1, ['Ann', 'Ben'], { passScoringMode: 'off' }), 0), 'p2')).toBeNull();
  });
});

describe('turns', () => {
  it.each([
    ['rotation', 4, 'p2'],
    ['pick', 3, 'p3'],
  ] as const)('with %s selecting index %i makes %s active', (format, index, expected) => {
    const s = liveQuiz(5, ['Ann', 'Ben', 'Cat'], { format, activeParticipantId: 'p3' });
    expect(play.select(s, index)!.activeParticipantId).toBe(expected);
  });

  it('with random follows the number of used questions, not the question chosen', () => {
    let s = liveQuiz(5, ['Ann', 'Ben', 'Cat'], { format: 'random' });
    s = answer(s, 1);
    expect(play.select(s, 4)!.activeParticipantId).toBe('p2');
    expect(play.select(s, 2)!.activeParticipantId).toBe('p2');
  });

  it('picks only unused questions at random and stops when none is left', () => {
    const s = answer(liveQuiz(2, ['Ann'], { format: 'random' }), 1);
    expect(play.selectRandomUnused(s, () => 0.99)!.currentIndex).toBe(1);
    const all = answer(normaliseQuizState(play.select(s, 1)!), 1);
    expect(play.selectRandomUnused(all, () => 0)).toBeNull();
  });

  it('does nothing once the game has ended', () => {
    expect(play.select(liveQuiz(3, ['Ann'], { gameEnded: true }), 1)).toBeNull();
  });
});

describe('timer', () => {
  it('runs from the full time, pauses at what is left and resumes from there', () => {
    let s = liveQuiz(1, ['Ann']);
    s = play.start(s, 1000)!;
    expect(s.timer).toEqual({ storedRemaining: 30, endsAt: 31_000, started: true });
    s = play.pause(s, 11_500)!;
    expect(s.timer).toEqual({ storedRemaining: 19.5, endsAt: null, started: true });
    s = play.start(s, 20_000)!;
    expect(s.timer.endsAt).toBe(39_500);
    expect(play.lockAnswer(play.selectAnswer(s, 0)!, 30_000)!.timer).toEqual({ storedRemaining: 9.5, endsAt: null, started: true });
    expect(play.resetTimer(s).timer).toEqual({ storedRemaining: 30, endsAt: null, started: false });
  });
});

describe('lifelines', () => {
  it.each([
    [4, 2],
    [6, 4],
    [2, 0],
    [3, 1],
  ])('50/50 with %i options hides %i wrong ones and never the answer', (count, hidden) => {
    for (const r of [0, 0.3, 0.999999, 0.9999999]) {
      const out = play.fiftyFiftyHidden(count, 1, () => r);
      expect(out).toHaveLength(hidden);
      expect(out).not.toContain(1);
      expect(new Set(out).size).toBe(hidden);
    }
  });

  it('counts a lifeline as used once per participant and clears it on the next question', () => {
    let s = liveQuiz(2, ['Ann', 'Ben'], { slides: [slide(1, { options: ['Yes', 'No'], correctIndex: 0 }), slide(2)] });
    s = play.useLifeline(s, 'fifty-fifty', '', () => 0)!;
    expect(s.participants[0].lifelinesUsed).toEqual(['fifty-fifty']);
    expect(s.lifelineState).toMatchObject({ participantId: 'p1', hiddenOptionIndexes: [] });
    expect(play.useLifeline(s, 'fifty-fifty', '', () => 0)).toBeNull();
    expect(play.next(s)!.lifelineState).toBeNull();
  });

  it('stores audience percentages only when they total exactly 100', () => {
    const s = play.useLifeline(liveQuiz(1, ['Ann'], { slides: [slide(1, { options: ['a', 'b', 'c'] })] }), 'ask-audience', '', Math.random)!;
    expect(s.lifelineState!.audiencePercentages).toEqual([0, 0, 0]);
    expect(play.setAudiencePercentages(s, [50, 30, 10])).toBeNull();
    expect(play.setAudiencePercentages(s, [50, 30])).toBeNull();
    expect(play.setAudiencePercentages(s, [50, 30, 20])!.lifelineState!.audiencePercentages).toEqual([50, 30, 20]);
  });

  it('trims a nominated helper and refuses lifelines after the reveal', () => {
    const s = play.useLifeline(liveQuiz(1, ['Ann']), 'nominate-helper', `  ${'H'.repeat(70)} `, Math.random)!;
    expect(s.lifelineState!.helperName).toBe('H'.repeat(60));
    expect(play.useLifeline(answer(liveQuiz(1, ['Ann']), 0), 'ask-audience', '', Math.random)).toBeNull();
  });
});

describe('corrections', () => {
  it('undo takes back the last result, its points and its used mark', () => {
    let s = answer(liveQuiz(2, ['Ann', 'Ben'], { passScoringMode: 'full' }), 0);
    s = answer(normaliseQuizState(play.passQuestionTo(s, 'p2')!), 1);
    expect(s.participants[1].score).toBe(100);
    const first = play.undoLastResult(s)!;
    expect(first.removed.participantId).toBe('p2');
    expect(first.state).toMatchObject({ bonusAttempt: true, answerRevealed: false, answerLocked: false, selectedAnswer: null, usedSlideIds: ['q1'] });
    expect(first.state.participants[1].score).toBe(0);
    const second = play.undoLastResult(first.state)!;
    expect(second.state.usedSlideIds).toEqual([]);
    expect(second.state.bonusAttempt).toBe(false);
    expect(play.undoLastResult(second.state)).toBeNull();
  });

  it('never takes a score below zero', () => {
    const s = answer(liveQuiz(1, ['Ann']), 1);
    const lowered = { ...s, participants: [{ ...s.participants[0], score: 40 }] };
    expect(play.undoLastResult(lowered)!.state.participants[0].score).toBe(0);
  });

  it('reopening removes the question results and points from everyone who scored on it', () => {
    let s = answer(liveQuiz(2, ['Ann', 'Ben'], { passScoringMode: 'full' }), 0);
    s = answer(normaliseQuizState(play.passQuestionTo(s, 'p2')!), 1);
    s = answer(normaliseQuizState(play.select(s, 1)!), 1);
    const reopened = play.reopenQuestion(s, 'q1')!;
    expect(reopened.usedSlideIds).toEqual(['q2']);
    expect(reopened.results.map((r) => r.slideId)).toEqual(['q2']);
    expect(reopened.participants.map((p) => p.score)).toEqual([0, 100]);
  });
});

describe('ranking', () => {
  it('gives competition ranks with ties by name', () => {
    const ranked = rankParticipants([
      { name: 'Zed', score: 300 },
      { name: 'Cat', score: 200 },
      { name: 'amy', score: 300 },
    ]);
    expect(ranked.map((p) => [p.name, p.rank, p.tied, p.leader])).toEqual([
      ['amy', 1, true, true],
      ['Zed', 1, true, true],
      ['Cat', 3, false, false],
    ]);
    expect(jointLeaders(ranked)).toEqual(['amy', 'Zed']);
    expect(jointLeaders(rankParticipants([{ name: 'A', score: 1 }, { name: 'B', score: 0 }]))).toEqual([]);
  });
});
