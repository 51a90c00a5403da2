// Reads a chosen file into questions for the quiz deck. The readers for
// workbooks, Word documents and PDFs are loaded only when a file of that
// kind is imported.

import { randomUuid } from '../../stores/ids';
import type { QuizSlide } from '../../stores/quiz/quizModel';
import { readDocxDocument, readFirstWorksheet, readPdfDocument } from '../documentReaders';
import { cleanCell, parseQuizCsv, QUIZ_IMPORT_TEXTS, QuizImportError, readQuizRows, readQuizText, type ReadQuestions } from './quizImportRules';

export interface QuizImportResult {
  slides: QuizSlide[];
  warnings: string[];
  fileName: string;
}

type QuizFileKind = 'xlsx' | 'csv' | 'docx' | 'pdf';

const LIMIT_MB: Record<QuizFileKind, number> = { xlsx: 2, csv: 2, docx: 10, pdf: 10 };

export function quizFileKind(fileName: string): QuizFileKind | null {
  const dot = fileName.lastIndexOf('.');
  const ext = dot < 0 ? '' : fileName.slice(dot + 1).toLowerCase();
  return ext === 'xlsx' || ext === 'csv' || ext === 'docx' || ext === 'pdf' ? ext : null;
}

/** The refusal for a file of this name and size, or null when it may be read. */
export function checkQuizFile(fileName: string, size: number): string | null {
  const kind = quizFileKind(fileName);
  if (kind && size > LIMIT_MB[kind] * 1_048_576) return `The file is larger than the ${LIMIT_MB[kind]} MB safety limit.`;
  return kind ? null : QUIZ_IMPORT_TEXTS.wrongType;
}

/** The quiz name a file gives: its name without the .xlsx, .csv, .docx or .pdf ending. */
export const quizNameFromFile = (fileName: string): string => fileName.replace(/\.(xlsx|csv|docx|pdf)$/i, '');

export function toSlides(read: ReadQuestions, uuid: () => string = randomUuid): QuizSlide[] {
  return read.questions.map((q, i) => ({ id: uuid(), title: `Question ${i + 1}`, ...q }));
}

async function readByKind(kind: QuizFileKind, file: Blob): Promise<ReadQuestions> {
  if (kind === 'csv') return readQuizRows(parseQuizCsv(await file.text()));
  const data = await file.arrayBuffer();
  if (kind === 'xlsx') return readQuizRows(await readFirstWorksheet(data));
  if (kind === 'docx') return readQuizText((await readDocxDocument(data)).text);
  const text = await readPdfDocument(data);
  if (cleanCell(text, Number.MAX_SAFE_INTEGER) === '') throw new QuizImportError(QUIZ_IMPORT_TEXTS.noPdfText);
  return readQuizText(text);
}

export async function importQuizFile(file: File): Promise<QuizImportResult> {
  const refusal = checkQuizFile(file.name, file.size);
  if (refusal) throw new QuizImportError(refusal);
  try {
    const read = await readByKind(quizFileKind(file.name)!, file);
    return { slides: toSlides(read), warnings: read.warnings, fileName: file.name.slice(0, 120) };
  } catch (error) {
    if (error instanceof QuizImportError) throw error;
    console.error('[Tavrelin] quiz import failed', error);
    throw new QuizImportError(QUIZ_IMPORT_TEXTS.unreadable);
  }
}
