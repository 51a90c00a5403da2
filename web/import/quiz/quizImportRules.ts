// What a quiz import does with the text and cells the readers give: the CSV
// grammar, spreadsheet rows checked against the header, and numbered
// questions found in Word or PDF text. Pure functions; every failure is a
// QuizImportError whose message is shown to the operator as it is.

import { MAX_POINTS, MAX_SLIDES, OPTION_LETTERS, clampInt } from '../../stores/quiz/quizModel';

export class QuizImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'QuizImportError';
  }
}

/** A question as read from a file, before it gets its id and title. */
export interface ImportedQuestion {
  prompt: string;
  options: string[];
  correctIndex: number;
  answerConfirmed: boolean;
  durationSeconds: number;
  points: number;
}

export interface ReadQuestions {
  questions: ImportedQuestion[];
  warnings: string[];
}

export const QUIZ_IMPORT_TEXTS = {
  unfinishedQuote: 'The CSV contains an unfinished quoted cell.',
  empty: 'The file is empty.',
  noRows: 'No valid questions were found below the header row.',
  tooMany: 'Only the first 100 questions were imported.',
  noPdfText: 'This PDF contains no selectable text. Use the Word or Excel version instead.',
  wrongType: 'Choose an Excel, CSV, Word or text-based PDF file.',
  unreadable: 'The file could not be read.',
  noQuestions: 'No complete questions were recognised. Number each question and place each choice on its own line; A–F labels are optional.',
  introIgnored: 'Introductory text outside numbered questions was ignored.',
} as const;

// ---------------------------------------------------------------------------
// Cells

const INVISIBLE = /[\u0000\u200b\ufeff]/g;

/** A cell or text without NULs, zero-width spaces and byte-order marks, trimmed and cut. */
export function cleanCell(value: unknown, max: number): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(INVISIBLE, '').trim().slice(0, max);
}

// ---------------------------------------------------------------------------
// CSV

/** Rows of cells: quoted cells may hold commas, line breaks and doubled quotes. */
export function parseQuizCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  let i = 0;
  const endRow = () => {
    row.push(cell.endsWith('\r') ? cell.slice(0, -1) : cell);
    rows.push(row);
    row = [];
    cell = '';
  };
  while (i < text.length) {
    const c = text[i];
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          cell += '"';
          i += 1;
        } else quoted = false;
      } else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') {
      row.push(cell);
      cell = '';
    } else if (c === '\n') endRow();
    else cell += c;
    i += 1;
  }
  if (quoted) throw new QuizImportError(QUIZ_IMPORT_TEXTS.unfinishedQuote);
  if (cell !== '' || row.length > 0) endRow();
  return rows;
}

// ---------------------------------------------------------------------------
// Spreadsheet rows

const headerKey = (cell: unknown) => cleanCell(cell, 80).toLowerCase().replace(/[^a-z0-9]/g, '');
const OPTION_KEYS = OPTION_LETTERS.map((l) => `option${l.toLowerCase()}`);
const REQUIRED: Array<[string, string]> = [
  ['question', 'Question'],
  ['optiona', 'Option A'],
  ['optionb', 'Option B'],
  ['correctanswer', 'Correct Answer'],
];

/** The answer's letter form: capitals, without a leading "OPTION" and spaces. */
const letterForm = (answer: string) => answer.toUpperCase().replace(/\s+/g, '').replace(/^OPTION/, '');

function letterIndex(answer: string): number {
  const form = letterForm(answer);
  return form.length === 1 ? OPTION_LETTERS.indexOf(form as (typeof OPTION_LETTERS)[number]) : -1;
}

const sameText = (a: string, b: string) => a.toLocaleLowerCase() === b.toLocaleLowerCase();

function numberCell(value: unknown, fallback: number, min: number, max: number): number {
  const text = cleanCell(value, 30);
  if (text === '') return fallback;
  const n = Number(text);
  return Number.isFinite(n) ? clampInt(n, min, max) : fallback;
}

/** The problem list as one message: at most five lines, then how many more. */
export function problemsMessage(problems: readonly string[]): string {
  const lines = problems.slice(0, 5);
  if (problems.length > 5) lines.push(`…and ${problems.length - 5} more problem(s).`);
  return lines.join('\n');
}

export function readQuizRows(rows: readonly (readonly unknown[])[]): ReadQuestions {
  const headerAt = rows.findIndex((row) => row.some((cell) => cleanCell(cell, 80) !== ''));
  if (headerAt < 0) throw new QuizImportError(QUIZ_IMPORT_TEXTS.empty);
  const keys = rows[headerAt].map(headerKey);
  const column = (key: string) => keys.indexOf(key);
  const missing = REQUIRED.filter(([key]) => column(key) < 0).map(([, name]) => name);
  if (missing.length > 0) throw new QuizImportError(`Missing column${missing.length > 1 ? 's' : ''}: ${missing.join(', ')}.`);

  const questionCol = column('question');
  const answerCol = column('correctanswer');
  const secondsCol = column('seconds');
  const pointsCol = column('points');
  const optionCols = OPTION_KEYS.map(column);
  const questions: ImportedQuestion[] = [];
  const warnings: string[] = [];
  const problems: string[] = [];

  for (let r = headerAt + 1; r < rows.length; r += 1) {
    const row = rows[r];
    if (!row.some((cell) => cleanCell(cell, 500) !== '')) continue;
    if (questions.length >= MAX_SLIDES) {
      warnings.push(QUIZ_IMPORT_TEXTS.tooMany);
      break;
    }
    const at = (col: number, max: number) => (col < 0 ? '' : cleanCell(row[col], max));
    const prompt = at(questionCol, 500);
    const options = optionCols.map((col) => at(col, 180));
    while (options.length > 2 && options[options.length - 1] === '') options.pop();
    const answer = at(answerCol, 180);
    const letter = letterIndex(answer);
    const correctIndex = letter >= 0 ? letter : answer === '' ? -1 : options.findIndex((o) => o !== '' && sameText(o, answer));

    const rowProblems: string[] = [];
    if (prompt === '') rowProblems.push('Question is blank.');
    if (options.length < 2 || options.some((o) => o === '')) rowProblems.push('provide at least two consecutive options starting at A.');
    if (correctIndex < 0) rowProblems.push('Correct Answer must be A–F or exactly match an option.');
    // A letter naming an option this row does not fill would otherwise drop the row without a word.
    else if (rowProblems.length === 0 && correctIndex >= options.length) rowProblems.push(`Correct Answer ${OPTION_LETTERS[correctIndex]} names an option this row leaves blank.`);
    for (const text of rowProblems) problems.push(`Row ${r + 1}: ${text}`);
    if (rowProblems.length > 0) continue;

    questions.push({
      prompt,
      options,
      correctIndex,
      answerConfirmed: true,
      durationSeconds: secondsCol < 0 ? 30 : numberCell(row[secondsCol], 30, 5, 3600),
      points: pointsCol < 0 ? 100 : numberCell(row[pointsCol], 100, 0, MAX_POINTS),
    });
  }
  if (problems.length > 0) throw new QuizImportError(problemsMessage(problems));
  if (questions.length === 0) throw new QuizImportError(QUIZ_IMPORT_TEXTS.noRows);
  return { questions, warnings };
}

// ---------------------------------------------------------------------------
// Word and PDF text

export const MAX_DOCUMENT_CHARS = 500_000;

export function cleanDocumentText(text: string): string {
  return text
    .replace(INVISIBLE, '')
    .replace(/\r\n?/g, '\n')
    .replace(/[\t\u00a0]/g, ' ')
    .replace(/ {2,}/g, ' ')
    .slice(0, MAX_DOCUMENT_CHARS);
}

const QUESTION_START = /^[ \t]*(?:question[ \t]*)?(\d{1,3})[.):-]+[ \t]*/i;
const ANSWER_LINE = /^(?:correct answer|answer|correct)\s*[:-]\s*\S/i;
const ANSWER = /\b(?:correct answer|answer|correct)[ \t]*[:-][ \t]*(?:option[ \t]+)?(\S+)([^\n]*)/i;
const TIME = /\b(?:time|seconds|duration)[ \t]*[:-][ \t]*(\d{1,4})(?:[ \t]*(?:seconds|second|secs|sec|s))?\b[^\S\n]*/i;
const POINTS = /\b(?:points|point|score)[ \t]*[:-][ \t]*(\d{1,7})\b[^\S\n]*/i;
const LABEL = /(^|\s)([a-f])[.)](?![a-z]\.)/gi;

const paragraphsOf = (text: string) =>
  text
    .split(/\n[ \t]*\n/)
    .map((p) => p.replace(/\s+/g, ' ').trim())
    .filter((p) => p !== '');

interface Block {
  number: number;
  text: string;
}

interface ParsedQuestion {
  number: number;
  prompt: string;
  /** Present, non-empty options with their letters, in letter order. */
  options: Array<{ letter: string; text: string }>;
  answerWord: string | null;
  answerLine: string;
  seconds: number;
  points: number;
}

function parseBlock(block: Block): ParsedQuestion | null {
  let text = block.text;
  const answer = ANSWER.exec(text);
  const time = TIME.exec(text);
  const points = POINTS.exec(text);
  for (const match of [answer, time, points]) if (match) text = text.replace(match[0], ' ');
  const paragraphs = paragraphsOf(text);
  if (paragraphs.length === 0) return null;
  const joined = paragraphs.join(' ');
  const labels = [...joined.matchAll(LABEL)];
  let prompt: string;
  let options: Array<{ letter: string; text: string }>;
  if (labels.length >= 2) {
    prompt = joined.slice(0, labels[0].index).trim();
    const byLetter = new Map<string, string>();
    labels.forEach((m, i) => {
      const begin = m.index! + m[0].length;
      const end = i + 1 < labels.length ? labels[i + 1].index! : joined.length;
      const letter = m[2].toUpperCase();
      if (!byLetter.has(letter)) byLetter.set(letter, joined.slice(begin, end).trim());
    });
    options = OPTION_LETTERS.filter((l) => byLetter.get(l)).map((l) => ({ letter: l, text: byLetter.get(l)!.slice(0, 180) }));
  } else if (paragraphs.length >= 5) {
    prompt = paragraphs.slice(0, -4).join(' ');
    options = paragraphs.slice(-4).map((p, i) => ({ letter: OPTION_LETTERS[i], text: p.slice(0, 180) }));
  } else return null;
  return {
    number: block.number,
    prompt: prompt.slice(0, 500),
    options,
    answerWord: answer ? answer[1] : null,
    answerLine: answer ? `${answer[1]}${answer[2]}`.trim() : '',
    seconds: time ? clampInt(Number(time[1]), 5, 3600) : 30,
    points: points ? clampInt(Number(points[1]), 0, MAX_POINTS) : 100,
  };
}

/** Splits cleaned text into numbered blocks, with an unnumbered first question when the preamble ends in one. */
function blocksOf(text: string): { blocks: Block[]; introIgnored: boolean } {
  const lines = text.split('\n');
  const blocks: Block[] = [];
  const preamble: string[] = [];
  let current: { number: number; lines: string[] } | null = null;
  for (const line of lines) {
    const start = QUESTION_START.exec(line);
    if (start) {
      if (current) blocks.push({ number: current.number, text: current.lines.join('\n') });
      current = { number: Number(start[1]), lines: [line.slice(start[0].length)] };
    } else if (current) current.lines.push(line);
    else preamble.push(line);
  }
  if (current) blocks.push({ number: current.number, text: current.lines.join('\n') });

  const paragraphs = preamble.join('\n').split(/\n[ \t]*\n/).filter((p) => p.trim() !== '');
  const answerAt = paragraphs.findIndex((p, i) => i >= 5 && ANSWER_LINE.test(p.trim()));
  if (answerAt < 0) return { blocks, introIgnored: paragraphs.length > 0 };
  const first: Block = { number: 1, text: paragraphs.slice(answerAt - 5, answerAt + 1).join('\n\n') };
  return { blocks: [first, ...blocks], introIgnored: answerAt - 5 > 0 };
}

/** The answer's option position among the options present, or -1. */
function answerIndex(q: ParsedQuestion): number {
  if (q.answerWord === null) return -1;
  const letter = letterForm(q.answerWord);
  if (letter.length === 1 && OPTION_LETTERS.includes(letter as (typeof OPTION_LETTERS)[number])) {
    return q.options.findIndex((o) => o.letter === letter);
  }
  for (const candidate of [q.answerLine, q.answerWord]) {
    const at = q.options.findIndex((o) => sameText(o.text, candidate));
    if (at >= 0) return at;
  }
  return -1;
}

export function readQuizText(raw: string): ReadQuestions {
  const { blocks, introIgnored } = blocksOf(cleanDocumentText(raw));
  const parsed = blocks.map(parseBlock).filter((q): q is ParsedQuestion => q !== null);
  const questions: ImportedQuestion[] = [];
  const skipped: number[] = [];
  let unconfirmed = 0;
  for (const q of parsed.slice(0, MAX_SLIDES)) {
    if (q.prompt === '' || q.options.length < 2) {
      skipped.push(q.number);
      continue;
    }
    const index = answerIndex(q);
    if (index < 0) unconfirmed += 1;
    questions.push({
      prompt: q.prompt,
      options: q.options.map((o) => o.text),
      correctIndex: Math.max(0, index),
      answerConfirmed: index >= 0,
      durationSeconds: q.seconds,
      points: q.points,
    });
  }
  const warnings: string[] = [];
  if (parsed.length > MAX_SLIDES) warnings.push(QUIZ_IMPORT_TEXTS.tooMany);
  if (skipped.length > 0) {
    const numbers = skipped.slice(0, 8).join(', ') + (skipped.length > 8 ? ', …' : '');
    warnings.push(`${skipped.length} incomplete question${skipped.length === 1 ? ' was' : 's were'} skipped (${numbers}).`);
  }
  if (unconfirmed > 0) {
    warnings.push(
      `${unconfirmed} question${unconfirmed === 1 ? ' has' : 's have'} no answer key. They were imported for review and cannot be used live until a correct answer is selected.`,
    );
  }
  if (introIgnored) warnings.push(QUIZ_IMPORT_TEXTS.introIgnored);
  if (questions.length === 0) throw new QuizImportError(QUIZ_IMPORT_TEXTS.noQuestions);
  return { questions, warnings };
}
