// The detailed quiz report as CSV: the quiz, its standings and every
// recorded answer in the order it was given.

import { csvRows } from '../../formats/csv';
import type { QuizHistoryEntry } from '../../stores/quiz/quizHistory';
import { isoStamp, quizStandings } from './quizReportFigures';

export function quizReportCsv(entry: QuizHistoryEntry, locale?: string): string {
  const rows: Array<Array<string | number>> = [
    ['Quiz', entry.name],
    ['Started', isoStamp(entry.startedAt)],
    ['Completed', isoStamp(entry.endedAt)],
    [],
    ['STANDINGS'],
    ['Rank', 'Participant', 'Score', 'Correct', 'Incorrect', 'Lifelines used'],
    ...quizStandings(entry, locale).map((p) => [p.rank, p.name, p.score, p.correct, p.incorrect, p.lifelinesUsed.join('; ') || 'None']),
    [],
    ['ANSWER DETAILS'],
    ['Question', 'Question text', 'Participant', 'Selected answer', 'Correct answer', 'Result', 'Passed question', 'Points', 'Answered at'],
    ...entry.results.map((r) => [
      r.questionNumber,
      r.questionPrompt,
      r.participantName,
      `${r.selectedLabel}: ${r.selectedText}`,
      `${r.correctLabel}: ${r.correctText}`,
      r.correct ? 'Correct' : 'Incorrect',
      r.bonus ? 'Yes' : 'No',
      r.pointsAwarded,
      isoStamp(r.createdAt),
    ]),
  ];
  return csvRows(rows);
}
