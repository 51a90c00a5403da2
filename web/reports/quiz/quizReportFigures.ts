// What a quiz report says about one completed quiz: the standings with each
// participant's correct and incorrect answers, shared by the CSV and PDF.

import type { QuizHistoryEntry } from '../../stores/quiz/quizHistory';
import type { QuizParticipant } from '../../stores/quiz/quizModel';
import { rankParticipants, type Ranked } from '../../stores/quiz/quizRanking';

export interface Standing extends Ranked<QuizParticipant> {
  correct: number;
  incorrect: number;
  answered: number;
}

export function quizStandings(entry: QuizHistoryEntry, locale?: string): Standing[] {
  return rankParticipants(entry.participants, locale).map((p) => {
    const own = entry.results.filter((r) => r.participantId === p.id);
    const correct = own.filter((r) => r.correct).length;
    return { ...p, correct, incorrect: own.length - correct, answered: own.length };
  });
}

/** An instant as an ISO 8601 UTC time stamp ('' when it is not a valid time). */
export function isoStamp(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}
