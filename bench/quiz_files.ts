// Time to read a full quiz deck (100 questions) from CSV rows and from
// numbered document text, and to write the detailed report of a quiz with
// 12 participants and 500 recorded answers as CSV and as PDF.
//
//   (cd web && npx vite-node ../bench/quiz_files.ts)
//
// Runs QUIZ_BENCH_RUNS times (default 20) after one warm-up and prints the
// median and slowest run of each. Aims: reading 50 ms or less, the PDF 1 s or
// less. Not part of the test run.

import { parseQuizCsv, readQuizRows, readQuizText } from '../web/import/quiz/quizImportRules';
import { quizReportCsv } from '../web/reports/quiz/quizReportCsv';
import { quizReportPdf } from '../web/reports/quiz/quizReportPdf';
import type { QuizHistoryEntry } from '../web/stores/quiz/quizHistory';

const RUNS = Number(process.env.QUIZ_BENCH_RUNS ?? 20);

const csv = [
  'Question,Option A,Option B,Option C,Option D,Correct Answer,Seconds,Points',
  ...Array.from({ length: 100 }, (_, i) => `"Question number ${i + 1}, with a comma?",Alpha,Bravo,Charlie,Delta,${'ABCD'[i % 4]},30,${(i % 3) * 100 + 100}`),
].join('\n');
const text = Array.from({ length: 100 }, (_, i) => `${i + 1}. Question number ${i + 1}?\n\nAlpha\n\nBravo\n\nCharlie\n\nDelta\n\nAnswer: ${'ABCD'[i % 4]}\nTime: 45\nPoints: 200`).join('\n\n');
const entry: QuizHistoryEntry = {
  id: 'bench',
  name: 'Benchmark quiz',
  participantType: 'team',
  startedAt: 0,
  endedAt: 3_600_000,
  participants: Array.from({ length: 12 }, (_, i) => ({ id: `p${i}`, name: `Team ${i}`, score: i * 100, lifelinesUsed: [] })),
  results: Array.from({ length: 500 }, (_, i) => ({
    id: `r${i}`,
    slideId: `q${i % 100}`,
    participantId: `p${i % 12}`,
    participantName: `Team ${i % 12}`,
    questionNumber: (i % 100) + 1,
    correct: i % 3 !== 0,
    bonus: i % 7 === 0,
    pointsAwarded: i % 3 !== 0 ? 100 : 0,
    createdAt: i * 1000,
    questionPrompt: `Question number ${(i % 100) + 1}, a prompt long enough to wrap onto a second line of the report when it is printed at ten points.`,
    selectedLabel: 'A',
    selectedText: 'Alpha',
    correctLabel: 'B',
    correctText: 'Bravo',
  })),
};

async function time(label: string, run: () => unknown) {
  await run();
  const runs: number[] = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    await run();
    runs.push(performance.now() - start);
  }
  runs.sort((a, b) => a - b);
  console.log(`${label}: median ${runs[Math.floor(runs.length / 2)].toFixed(1)} ms, slowest ${runs[runs.length - 1].toFixed(1)} ms`);
}

await time('CSV deck of 100 questions', () => readQuizRows(parseQuizCsv(csv)));
await time('document text of 100 questions', () => readQuizText(text));
await time('report CSV, 500 answers', () => quizReportCsv(entry));
let size = 0;
await time('report PDF, 500 answers', async () => {
  size = (await quizReportPdf(entry)).length;
});
console.log(`report PDF size: ${(size / 1024).toFixed(0)} KB`);
