// Small quiz states for tests: a deck of questions and named participants.

import { normaliseQuizState, type QuizSlide, type QuizState } from './quizModel';
import type { OpContext } from './quizSetup';

export function slide(n: number, extra: Partial<QuizSlide> = {}): QuizSlide {
  return {
    id: `q${n}`,
    title: `Question ${n}`,
    prompt: `Prompt ${n}?`,
    durationSeconds: 30,
    options: ['Alpha', 'Bravo', 'Charlie', 'Delta'],
    correctIndex: 1,
    answerConfirmed: true,
    points: 100,
    ...extra,
  };
}

/** A live game with `questions` questions and the named players (ids p1, p2, …). */
export function liveQuiz(questions: number, names: string[], extra: Record<string, unknown> = {}): QuizState {
  return normaliseQuizState({
    name: 'Test quiz',
    slides: Array.from({ length: questions }, (_, i) => slide(i + 1)),
    participants: names.map((name, i) => ({ id: `p${i + 1}`, name, score: 0, lifelinesUsed: [] })),
    phase: 'live',
    ...extra,
  });
}

export function testContext(now = 1_000_000): OpContext {
  let n = 0;
  return { now, uuid: () => `id-${(n += 1)}`, random: () => 0.5 };
}
