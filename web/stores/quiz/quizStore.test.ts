import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getActivity } from '../activity';
import { liveQuiz } from './quizFixtures';
import { getQuizHistory } from './quizHistory';
import * as quiz from './quizStore';

const SESSION = 'tavrelin.account.session.v1';
const signIn = (email: string) =>
  localStorage.setItem(SESSION, JSON.stringify({ accessToken: 'a', refreshToken: 'r', email, expiresAt: 9e15, user: { id: 'u', email } }));

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_800_000_000_000);
  quiz.resetQuizStoreForTests();
});

afterEach(() => {
  vi.useRealTimers();
  quiz.resetQuizStoreForTests();
});

describe('quiz store', () => {
  it('keeps the quiz under the signed-out scope and commits with a new revision', () => {
    expect(quiz.quizScopeInUse()).toBe('signed-out');
    quiz.rename('  Harvest quiz ');
    const saved = JSON.parse(localStorage.getItem('tavrelin.quiz.signed-out.v2')!);
    expect(saved).toMatchObject({ name: 'Harvest quiz', revision: 1, updatedAt: 1_800_000_000_000 });
    expect(quiz.rename('   ')).toBe(false);
  });

  it('takes a received state unless it changed earlier', () => {
    quiz.rename('Mine');
    const current = quiz.getQuiz();
    expect(quiz.acceptQuizState(current, { ...current, name: 'Older', updatedAt: current.updatedAt - 1 })).toBeNull();
    expect(quiz.acceptQuizState(current, { ...current, name: 'Same time', revision: 0 })!.name).toBe('Same time');
    expect(quiz.acceptQuizState(current, 'junk')).toBeNull();
  });

  it('plays a question through and writes the activity entries', () => {
    localStorage.setItem('tavrelin.quiz.signed-out.v2', JSON.stringify(liveQuiz(2, ['Ann', 'Ben'], { phase: 'setup' })));
    quiz.resetQuizStoreForTests();
    expect(quiz.startGame()).toBe(true);
    quiz.useLifeline('fifty-fifty');
    quiz.selectAnswer(1);
    quiz.lockAnswer();
    quiz.revealAnswer();
    quiz.undoLastResult();
    quiz.lockAnswer();
    expect(quiz.endGame()).toBe(true);
    expect(quiz.endGame()).toBe(false);
    expect(getActivity().map((e) => `${e.action}: ${e.detail}`)).toEqual([
      'Quiz started: Test quiz started with 2 contestants.',
      'Quiz lifeline used: Ann used 50/50.',
      'Correct answer recorded: Question 1: Ann received 100 points.',
      'Quiz result undone: Question 1: removed 100 points from Ann.',
      'Quiz completed: Test quiz ended after 0 recorded answers.',
    ]);
    expect(getQuizHistory()[0]).toMatchObject({ name: 'Test quiz', startedAt: 1_800_000_000_000, results: [] });
  });

  it('history follows the account at once; the quiz state only after a reload', () => {
    quiz.rename('Signed-out quiz');
    localStorage.setItem('tavrelin.quiz-history.7aigaz.v1', JSON.stringify([{ id: 'h1', name: 'Abc history', participants: [], results: [] }, { id: 2 }]));
    signIn('ABC');
    expect(getQuizHistory().map((e) => e.name)).toEqual(['Abc history']);
    expect(quiz.getQuiz().name).toBe('Signed-out quiz');
    quiz.resetQuizStoreForTests();
    expect(quiz.quizScopeInUse()).toBe('7aigaz');
    expect(quiz.getQuiz().name).toBe('Sunday Quiz');
  });
});
