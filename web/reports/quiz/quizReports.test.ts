// @vitest-environment node
// The quiz report files, checked with the tools people open them with:
// qpdf and poppler for the PDF, LibreOffice for the CSV.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { QuizHistoryEntry } from '../../stores/quiz/quizHistory';
import type { QuizResult } from '../../stores/quiz/quizModel';
import { quizReportCsv } from './quizReportCsv';
import { quizReportPdf, wrapByWidth } from './quizReportPdf';

const keep = process.env.REPORT_FILES_DIR;
const dir = keep ?? mkdtempSync(join(tmpdir(), 'tavrelin-quiz-files-'));
mkdirSync(dir, { recursive: true });
afterAll(() => {
  if (!keep) execFileSync('rm', ['-rf', dir]);
});
const run = (tool: string, args: string[]) => execFileSync(tool, args, { encoding: 'utf8', timeout: 60_000 });

const T0 = Date.UTC(2026, 11, 13, 18, 0);

function result(n: number, participant: 'a' | 'b', correct: boolean, extra: Partial<QuizResult> = {}): QuizResult {
  return {
    id: `r${n}`,
    slideId: `q${n}`,
    participantId: participant,
    participantName: participant === 'a' ? '=1+1' : 'Béatrice',
    questionNumber: n,
    correct,
    bonus: false,
    pointsAwarded: correct ? 300 : 0,
    createdAt: T0 + n * 60_000,
    questionPrompt: `Which café served question ${n}? ${'Long words follow here. '.repeat(n % 3 === 0 ? 12 : 1)}`.trim(),
    selectedLabel: correct ? 'B' : 'A',
    selectedText: correct ? 'Genesis' : 'Exodus',
    correctLabel: 'B',
    correctText: 'Genesis',
    ...extra,
  };
}

function entry(results: QuizResult[], scores: [number, number] = [300, 300]): QuizHistoryEntry {
  return {
    id: 'h1',
    name: 'Harvest – quiz',
    participantType: 'team',
    startedAt: T0,
    endedAt: T0 + 3_600_000,
    participants: [
      { id: 'a', name: '=1+1', score: scores[0], lifelinesUsed: ['fifty-fifty', 'ask-audience'] },
      { id: 'b', name: 'Béatrice', score: scores[1], lifelinesUsed: [] },
    ],
    results,
  };
}

describe('quiz report CSV', () => {
  it('writes the sections, guards formula text and keeps accents', () => {
    const csv = quizReportCsv(entry([result(1, 'a', true), result(2, 'b', false, { bonus: true })]), 'en-GB');
    const lines = csv.split('\r\n');
    expect(csv.startsWith('"Quiz","Harvest – quiz"\r\n"Started","2026-12-13T18:00:00.000Z"')).toBe(true);
    expect(csv.endsWith('\r\n')).toBe(false);
    expect(lines.slice(3, 9)).toEqual([
      '',
      '"STANDINGS"',
      '"Rank","Participant","Score","Correct","Incorrect","Lifelines used"',
      '"1","\'=1+1","300","1","0","fifty-fifty; ask-audience"',
      '"1","Béatrice","300","0","1","None"',
      '',
    ]);
    expect(lines[9]).toBe('"ANSWER DETAILS"');
    expect(lines[12]).toBe(
      '"2","Which café served question 2? Long words follow here.","Béatrice","A: Exodus","B: Genesis","Incorrect","Yes","0","2026-12-13T18:02:00.000Z"',
    );
  });

  it('keeps the answer section header for a quiz without answers', () => {
    const lines = quizReportCsv(entry([])).split('\r\n');
    expect(lines.slice(-2)).toEqual([
      '"ANSWER DETAILS"',
      '"Question","Question text","Participant","Selected answer","Correct answer","Result","Passed question","Points","Answered at"',
    ]);
  });

  it('opens in LibreOffice with every row', { timeout: 90_000 }, () => {
    const csvPath = join(dir, 'quiz-report.csv');
    writeFileSync(csvPath, quizReportCsv(entry([result(1, 'a', true), result(2, 'b', false)])));
    const profile = mkdtempSync(join(tmpdir(), 'tavrelin-lo-profile-'));
    try {
      run('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--infilter=CSV:44,34,76', '--convert-to', 'fods', '--outdir', dir, csvPath]);
    } finally {
      execFileSync('rm', ['-rf', profile]);
    }
    const sheet = readFileSync(join(dir, 'quiz-report.fods'), 'utf8');
    for (const text of ['ANSWER DETAILS', 'STANDINGS', '&apos;=1+1', 'Béatrice', 'fifty-fifty; ask-audience']) expect(sheet).toContain(text);
  });
});

describe('quiz report PDF', { timeout: 60_000 }, () => {
  async function write(name: string, e: QuizHistoryEntry): Promise<string> {
    const bytes = await quizReportPdf(e, 'en-GB');
    const text = new TextDecoder('latin1').decode(bytes);
    expect(text.startsWith('%PDF-')).toBe(true);
    expect(text.endsWith('%%EOF')).toBe(true);
    const path = join(dir, `${name}.pdf`);
    writeFileSync(path, bytes);
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    return path;
  }

  const pageTexts = (path: string) => run('pdftotext', ['-layout', path, '-']).split('\f').filter((p) => p.trim() !== '');

  it('says when no answers were recorded, with both leaders first and accents as "?"', async () => {
    const pages = pageTexts(await write('empty', entry([])));
    expect(pages).toHaveLength(1);
    expect(pages[0]).toContain('DETAILED QUIZ REPORT');
    expect(pages[0]).toContain('Harvest - quiz');
    expect(pages[0]).toMatch(/1\. =1\+1 \| 300 points \| 0\/0 correct \| Lifelines: fifty-fifty, ask-audience/);
    expect(pages[0]).toMatch(/1\. B\?atrice \| 300 points \| 0\/0 correct \| Lifelines: none/);
    expect(pages[0]).toContain('No answers were recorded.');
  });

  it('continues a long answer list on pages that each start with the heading, leaving 82 points for every block', async () => {
    const results = Array.from({ length: 40 }, (_, i) => result(i + 1, i % 2 ? 'b' : 'a', i % 2 === 0));
    const path = await write('long', entry(results, [6000, 0]));
    const pages = pageTexts(path);
    expect(pages.length).toBeGreaterThan(3);
    for (const page of pages) expect(page.trimStart().startsWith('TAVRELIN')).toBe(true);
    expect(pages.join('\n')).toContain('6,000 points');
    // Each block starts where at least 82 points remain: its heading sits no lower than 42 + 82 - 14 from the bottom.
    const bbox = run('pdftotext', ['-bbox', path, '-']);
    const headings = [...bbox.matchAll(/<word xMin="42\.\d+" yMin="([\d.]+)" [^>]*>Question<\/word>/g)].map((m) => 842 - Number(m[1]));
    expect(headings.length).toBe(40);
    for (const top of headings) expect(top).toBeGreaterThanOrEqual(42 + 82 - 14);
    run('pdftoppm', ['-png', '-r', '40', path, join(dir, 'long')]);
    const images = readdirSync(dir).filter((f) => f.startsWith('long-') && f.endsWith('.png'));
    expect(images).toHaveLength(pages.length);
  });

  it('wraps by measured width', () => {
    const measure = (line: string) => line.length * 10;
    expect(wrapByWidth('aa bb cc dd', 50, measure)).toEqual(['aa bb', 'cc dd']);
    expect(wrapByWidth('averyveryverylongword x', 50, measure)).toEqual(['averyveryverylongword', 'x']);
  });
});
