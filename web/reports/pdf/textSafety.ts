// Text for the PDF's standard fonts, which only carry printable ASCII here:
// accents are dropped, dashes and curly quotes straightened, anything else
// becomes "?". Then the characters PDF strings treat specially are escaped.

const COMBINING_MARKS = /[\u0300-\u036f]/g;
const DASHES = /[\u2010-\u2015]/g;
const SINGLE_QUOTES = /[\u2018\u2019\u201a\u201b]/g;
const DOUBLE_QUOTES = /[\u201c\u201d\u201e\u201f]/g;
const NOT_PRINTABLE_ASCII = /[^\x20-\x7e]/g;
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;
const PDF_SPECIAL = /[\\()]/;

/** Printable ASCII only; applying it twice changes nothing. */
export function pdfSafeText(text: string): string {
  if (PRINTABLE_ASCII.test(text)) return text;
  return text
    .normalize('NFKD')
    .replace(COMBINING_MARKS, '')
    .replace(DASHES, '-')
    .replace(SINGLE_QUOTES, "'")
    .replace(DOUBLE_QUOTES, '"')
    .replace(NOT_PRINTABLE_ASCII, '?');
}

/** The body of a PDF literal string "( … )" for safe text. */
export function escapePdfString(safe: string): string {
  if (!PDF_SPECIAL.test(safe)) return safe;
  return safe.replace(/[\\()]/g, (c) => `\\${c}`);
}

/**
 * Splits text into lines of at most max(12, floor(width / (size × 0.52)))
 * characters, word by word; a word longer than a line is cut.
 */
export function wrapPdfText(text: string, width: number, size: number): string[] {
  const limit = Math.max(12, Math.floor(width / (size * 0.52)));
  const words = pdfSafeText(text).split(/\s+/).filter((word) => word !== '');
  const lines: string[] = [];
  let line = '';
  for (let word of words) {
    while (word.length > limit) {
      if (line !== '') {
        lines.push(line);
        line = '';
      }
      lines.push(word.slice(0, limit));
      word = word.slice(limit);
    }
    if (word === '') continue;
    if (line === '') line = word;
    else if (line.length + 1 + word.length <= limit) line = `${line} ${word}`;
    else {
      lines.push(line);
      line = word;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

/** The first `count` characters of the safe text. */
export function clipPdfText(text: string, count: number): string {
  return pdfSafeText(text.trim()).slice(0, count);
}
