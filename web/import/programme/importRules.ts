// The rules that turn a loosely written running order into programme items:
// text normalisation, duration reading, the line rules for Word and PDF
// text, the column rules for spreadsheets, and the final clean-up. Pure
// functions, so the readers can run in a worker or on the page alike.

import { parseDurationEntry } from '../../formats/duration';

export const MAX_IMPORT_BYTES = 15_728_640;
export const MAX_IMPORT_ITEMS = 150;
export const MAX_IMPORT_WARNINGS = 8;
export const DEFAULT_IMPORT_SECONDS = 300;
const WARNING_TITLE_CHARS = 55;

export const IMPORT_TEXTS = {
  wrongType: 'Choose a Word (.docx), Excel (.xlsx), or text-based PDF file.',
  tooLarge: 'Choose a file smaller than 15 MB.',
  noItems: 'No programme items could be found in this document.',
  noPdfText: 'This PDF contains no selectable text. Use the Word or Excel version instead.',
  failed: 'This document could not be imported.',
  imported: 'Programme imported as a draft.',
} as const;

export type ImportKind = 'docx' | 'xlsx' | 'pdf';

/** A failure whose message is meant for the operator. */
export class ImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ImportError';
  }
}

export interface ImportedItem {
  title: string;
  durationSeconds: number;
  notes: string;
}

export interface ReadResult {
  items: ImportedItem[];
  warnings: string[];
}

export interface ImportResult extends ReadResult {
  name: string;
}

/** A spreadsheet cell as the readers hand it over (dates already turned into day numbers). */
export type SheetCell = string | number | boolean | null;

/** Text of a value with non-breaking spaces made plain, runs of spaces and tabs collapsed, trimmed. */
export function normaliseText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).replace(/\u00a0/g, ' ').replace(/[ \t]+/g, ' ').trim();
}

/** The import kind of a file name (by its last extension), or null. */
export function importKind(fileName: string): ImportKind | null {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return null;
  const ext = fileName.slice(dot + 1).toLowerCase();
  return ext === 'docx' || ext === 'xlsx' || ext === 'pdf' ? ext : null;
}

/** The refusal text for a file that must not be read, or null. */
export function checkImportFile(fileName: string, size: number): string | null {
  if (!importKind(fileName)) return IMPORT_TEXTS.wrongType;
  if (size > MAX_IMPORT_BYTES) return IMPORT_TEXTS.tooLarge;
  return null;
}

const NUMBER = String.raw`(?<![\d.])(\d+(?:\.\d+)?)\s*`;
const HOURS = new RegExp(`${NUMBER}(?:hours|hour|hrs|hr|h)\\b`);
const MINUTES = new RegExp(`${NUMBER}(?:minutes|minute|mins|min|m)\\b`);
const SECONDS = new RegExp(`${NUMBER}(?:seconds|second|secs|sec|s)\\b`);

/**
 * A duration in seconds from a cell value or a piece of text, or null.
 * Numbers strictly between 0 and 1 are fractions of a day, other numbers
 * minutes; text may say "1h 30m", "1.5 hours", "90 secs", or use the
 * duration entry rule (minutes, M:SS, H:MM:SS).
 */
export function readDuration(value: unknown): number | null {
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || value < 0) return null;
    return value > 0 && value < 1 ? Math.round(value * 86_400) : Math.round(value * 60);
  }
  const text = normaliseText(value).toLowerCase();
  if (text === '') return null;
  const h = HOURS.exec(text);
  const m = MINUTES.exec(text);
  const s = SECONDS.exec(text);
  if (h || m || s) {
    const part = (match: RegExpExecArray | null) => (match ? Number(match[1]) : 0);
    return Math.round(part(h) * 3600 + part(m) * 60 + part(s));
  }
  return parseDurationEntry(text);
}

const UNIT = '(?:hours|hour|hrs|hr|h|minutes|minute|mins|min|m|seconds|second|secs|sec|s)';
// A number marker is not taken out of a time such as 9.15.
const LIST_MARKER = /^(?:\d+[.)](?!\d)|[-•])\s*/;
const HEADING = /^(?:programme|program|schedule|running order|date|start time)\s*[:-]?$/i;
const SEPARATED = new RegExp(`^(.*\\S)\\s*[|\\u2013\\u2014-]\\s*(\\d+(?::\\d{1,2}){0,2}\\s*${UNIT}?)$`, 'i');
const BRACKETED = /^(.*?)\s*[([]\s*(\d+(?::\d{1,2}){0,2}\s*(?:hours|hour|hrs|hr|h|minutes|minute|mins|min|m)?)\s*[)\]]$/i;
const BARE_CLOCK = /^\d{1,2}[:.]\d{2}\s*(?:am|pm)?$/i;

export function missingDurationWarning(title: string): string {
  return `Set a duration for “${title}”.`;
}

function cutForWarning(line: string): string {
  const chars = Array.from(line);
  return chars.length > WARNING_TITLE_CHARS ? `${chars.slice(0, WARNING_TITLE_CHARS).join('')}…` : line;
}

/** Items from running-order text (Word and PDF), one candidate per line. */
export function readRunningOrderText(text: string): ReadResult {
  const items: ImportedItem[] = [];
  const warnings: string[] = [];
  for (const rawLine of text.split(/\r\n|\r|\n/)) {
    const line = normaliseText(rawLine).replace(LIST_MARKER, '');
    if (line === '' || HEADING.test(line)) continue;

    const separated = SEPARATED.exec(line);
    if (separated) {
      const seconds = readDuration(separated[2]);
      if (seconds !== null) {
        items.push({ title: separated[1].trim(), durationSeconds: seconds, notes: '' });
        continue;
      }
    }
    const bracketed = BRACKETED.exec(line);
    if (bracketed && bracketed[1].trim() !== '') {
      const seconds = readDuration(bracketed[2]);
      if (seconds !== null) {
        items.push({ title: bracketed[1].trim(), durationSeconds: seconds, notes: '' });
        continue;
      }
    }
    const length = Array.from(line).length;
    if (length >= 2 && length <= 160 && !BARE_CLOCK.test(line)) {
      items.push({ title: line, durationSeconds: DEFAULT_IMPORT_SECONDS, notes: '' });
      warnings.push(missingDurationWarning(cutForWarning(line)));
    }
  }
  return { items, warnings };
}

const TITLE_WORDS = ['activity', 'item', 'programme item', 'program item', 'segment', 'title', 'event'];
const DURATION_WORDS = ['duration', 'minutes', 'mins', 'time', 'allocated time', 'length'];
const NOTES_WORDS = ['notes', 'description', 'details', 'comment'];

const headerText = (cell: SheetCell | undefined) => normaliseText(cell).toLowerCase();
const firstColumn = (row: readonly SheetCell[], words: readonly string[]) => row.findIndex((cell) => words.includes(headerText(cell)));

/** Items from the first worksheet's rows, finding the title, duration and notes columns by their headers. */
export function readSheetRows(rows: readonly (readonly SheetCell[])[]): ReadResult {
  const items: ImportedItem[] = [];
  const warnings: string[] = [];
  if (rows.length === 0) return { items, warnings };
  const headerIndex = rows.findIndex((row) => row.some((cell) => {
    const text = headerText(cell);
    return TITLE_WORDS.includes(text) || DURATION_WORDS.includes(text);
  }));
  const header = rows[headerIndex >= 0 ? headerIndex : 0];
  const titleColumn = Math.max(0, firstColumn(header, TITLE_WORDS));
  const durationColumn = firstColumn(header, DURATION_WORDS);
  const notesColumn = firstColumn(header, NOTES_WORDS);

  for (let r = headerIndex + 1; r < rows.length; r += 1) {
    const row = rows[r];
    const title = normaliseText(row[titleColumn]);
    if (title === '') continue;
    const seconds = durationColumn >= 0 ? readDuration(row[durationColumn] ?? null) : null;
    if (seconds === null) warnings.push(missingDurationWarning(title));
    items.push({
      title,
      durationSeconds: seconds ?? DEFAULT_IMPORT_SECONDS,
      notes: notesColumn >= 0 ? normaliseText(row[notesColumn]) : '',
    });
  }
  return { items, warnings };
}

/** The programme name from a file name: no extension, "_" and "-" runs as spaces, "Imported Programme" when nothing is left. */
export function programmeNameFromFile(fileName: string): string {
  const name = fileName.replace(/\.(docx|xlsx|pdf)$/i, '').replace(/[_-]+/g, ' ').trim();
  return name === '' ? 'Imported Programme' : name;
}

/**
 * Cleans what a reader found: normalised titles and notes, untitled items
 * dropped, at most 150 kept; warnings without repeats, at most 8 (the
 * truncation warning first, so it is never the one left out). Throws the
 * "no items" error when nothing is left.
 */
export function finishImport(fileName: string, read: ReadResult): ImportResult {
  const cleaned = read.items
    .map((item) => ({ title: normaliseText(item.title), durationSeconds: Math.max(0, Math.round(item.durationSeconds)), notes: normaliseText(item.notes) }))
    .filter((item) => item.title !== '');
  const warnings: string[] = [];
  if (cleaned.length > MAX_IMPORT_ITEMS) warnings.push(`Only the first ${MAX_IMPORT_ITEMS} items were imported.`);
  const items = cleaned.slice(0, MAX_IMPORT_ITEMS);
  if (items.length === 0) throw new ImportError(IMPORT_TEXTS.noItems);
  for (const warning of read.warnings) {
    if (warnings.length >= MAX_IMPORT_WARNINGS) break;
    if (!warnings.includes(warning)) warnings.push(warning);
  }
  return { name: programmeNameFromFile(fileName), items, warnings };
}

/** "Programme imported as a draft." then a blank line, "Please review:" and one "• " line per warning. */
export function importReviewMessage(warnings: readonly string[]): string {
  return [IMPORT_TEXTS.imported, '', 'Please review:', ...warnings.map((w) => `• ${w}`)].join('\n');
}

/**
 * Joins a PDF page's text pieces: a space after each piece, a line break
 * wherever the PDF marks an end of line; the last line is kept when not blank.
 */
export function joinPdfPage(pieces: readonly { str: string; hasEOL?: boolean }[]): string {
  const lines: string[] = [];
  let line = '';
  for (const piece of pieces) {
    line += `${piece.str} `;
    if (piece.hasEOL) {
      lines.push(line);
      line = '';
    }
  }
  if (line.trim() !== '') lines.push(line);
  return lines.join('\n');
}
