// @vitest-environment node
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { GlobalWorkerOptions } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { makeDocx, makeImageOnlyPdf, makePdf, makeXlsx } from '../programme/documentFixtures';
import { checkQuizFile, importQuizFile, quizNameFromFile } from './quizImport';

const require = createRequire(import.meta.url);

beforeAll(() => {
  GlobalWorkerOptions.workerSrc = pathToFileURL(require.resolve('pdfjs-dist/legacy/build/pdf.worker.min.mjs')).href;
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const fileOf = (bytes: Uint8Array | ArrayBuffer | string, name: string) => new File([bytes as BlobPart], name);
const messageOf = (promise: Promise<unknown>) => promise.then(() => null, (error: Error) => error.message);

describe('quiz import from files', () => {
  it('imports the bundled sample CSV and workbook alike', async () => {
    const csv = await importQuizFile(fileOf(readFileSync('public/samples/Tavrelin-sample-quiz.csv'), 'Tavrelin-sample-quiz.csv'));
    const xlsx = await importQuizFile(fileOf(readFileSync('public/samples/Tavrelin-sample-quiz.xlsx'), 'Tavrelin-sample-quiz.xlsx'));
    expect(csv.slides).toHaveLength(30);
    expect(csv.slides[0]).toMatchObject({ title: 'Question 1', prompt: 'What is the first book of the Bible?', correctIndex: 1, points: 100 });
    expect(csv.slides[29]).toMatchObject({ title: 'Question 30', points: 300 });
    const strip = (s: { id: string }) => ({ ...s, id: '' });
    expect(xlsx.slides.map(strip)).toEqual(csv.slides.map(strip));
  });

  it('reads numbered questions from a Word document', async () => {
    const bytes = await makeDocx(['Quiz night', '1. Who built the ark?', 'Moses', 'Abraham', 'Noah', 'David', 'Answer: C', 'Points: 200']);
    const result = await importQuizFile(fileOf(bytes, 'Ark.docx'));
    expect(result.slides).toHaveLength(1);
    expect(result.slides[0]).toMatchObject({ options: ['Moses', 'Abraham', 'Noah', 'David'], correctIndex: 2, points: 200, answerConfirmed: true });
    expect(result.warnings).toEqual(['Introductory text outside numbered questions was ignored.']);
  });

  it('reads labelled questions from a PDF text layer and refuses a scanned PDF', async () => {
    const bytes = await makePdf([['1. Who built the ark?', 'A) Moses B) Noah', 'Answer: B'], ['2. First book?', 'A. Genesis', 'B. Exodus', 'Answer: A']]);
    const result = await importQuizFile(fileOf(bytes, 'deck.pdf'));
    expect(result.slides.map((s) => [s.prompt, s.options, s.correctIndex])).toEqual([
      ['Who built the ark?', ['Moses', 'Noah'], 1],
      ['First book?', ['Genesis', 'Exodus'], 0],
    ]);
    expect(await messageOf(importQuizFile(fileOf(await makeImageOnlyPdf(), 'scan.pdf')))).toBe(
      'This PDF contains no selectable text. Use the Word or Excel version instead.',
    );
  });

  it('turns a reader failure into a plain sentence', async () => {
    expect(await messageOf(importQuizFile(fileOf('not a zip', 'broken.xlsx')))).toBe('The file could not be read.');
    const rows = await makeXlsx([['Question', 'Option A']]);
    expect(await messageOf(importQuizFile(fileOf(rows, 'r.xlsx')))).toBe('Missing columns: Option B, Correct Answer.');
  });

  it.each([
    ['deck.CSV', 2 * 1_048_576 + 1, 'The file is larger than the 2 MB safety limit.'],
    ['deck.xlsx', 2 * 1_048_576, null],
    ['deck.pdf', 10 * 1_048_576 + 1, 'The file is larger than the 10 MB safety limit.'],
    ['deck.txt', 10, 'Choose an Excel, CSV, Word or text-based PDF file.'],
    ['deck', 10, 'Choose an Excel, CSV, Word or text-based PDF file.'],
  ])('%s of %i bytes', (name, size, refusal) => {
    expect(checkQuizFile(name, size)).toBe(refusal);
  });

  it('names the quiz after the file without its ending', () => {
    expect(quizNameFromFile('Harvest.Quiz.XLSX')).toBe('Harvest.Quiz');
    expect(quizNameFromFile('notes.txt')).toBe('notes.txt');
  });
});
