import { afterEach, describe, expect, it, vi } from 'vitest';
import { slide } from '../stores/quiz/quizFixtures';
import { replaceSlides, resetQuizStoreForTests } from '../stores/quiz/quizStore';
import { quizSnapshotSection, quizUpdatedAt, subscribeQuizForSnapshots } from './quizSnapshotSection';

afterEach(() => {
  localStorage.clear();
  resetQuizStoreForTests();
});

describe('the quiz in room snapshots', () => {
  it('sends no section and no change mark until the quiz has a question', () => {
    expect(quizSnapshotSection()).toBeNull();
    expect(quizUpdatedAt()).toBeNull();
  });

  it('follows the quiz store, tells the snapshot of each change and never names the correct option', () => {
    const changed = vi.fn();
    const stop = subscribeQuizForSnapshots(changed);
    replaceSlides([slide(1, { options: ['Exodus', 'Genesis', 'Matthew', 'Psalms'], correctIndex: 2 }), slide(2)], 'Bible quiz');
    stop();
    expect(changed).toHaveBeenCalled();
    const section = quizSnapshotSection();
    expect(section).toMatchObject({ name: 'Bible quiz', totalQuestions: 2, answerStatus: 'waiting', selectedAnswerLabel: null });
    expect(JSON.stringify(section)).not.toMatch(/correct/i);
    expect(quizUpdatedAt()).toEqual(expect.any(Number));
  });
});
