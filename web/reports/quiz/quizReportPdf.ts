// The detailed quiz report as an A4 PDF written with pdf-lib: final
// standings, then one block per recorded answer. Text is measured in the
// standard Helvetica fonts, which carry printable ASCII only.

import { PDFDocument, StandardFonts, rgb, type PDFFont, type PDFPage, type RGB } from 'pdf-lib';
import type { QuizHistoryEntry } from '../../stores/quiz/quizHistory';
import { quizStandings } from './quizReportFigures';

const WIDTH = 595;
const HEIGHT = 842;
const LEFT = 42;
const TEXT_WIDTH = 505;
const BOTTOM = 42;
const TOP = 790;
const RESULT_BLOCK = 82;
const INK = rgb(0.08, 0.1, 0.09);
const GREEN = rgb(0.02, 0.55, 0.25);
const GREY = rgb(0.35, 0.39, 0.37);
const RED = rgb(0.75, 0.12, 0.12);

/** Printable ASCII: dashes straightened, the right quote an apostrophe, any space a space, anything else "?". */
export function quizPdfText(text: string): string {
  return text
    .replace(/[\u2013\u2014]/g, '-')
    .replace(/\u2019/g, "'")
    .replace(/[\s\u202f]/g, ' ')
    .replace(/[^\x20-\x7e]/g, '?');
}

interface Style {
  size?: number;
  bold?: boolean;
  colour?: RGB;
  indent?: number;
}

/**
 * Lines of at most `width` points, filled word by word. A line's width grows
 * by the measured width of each added word with its space, so every word is
 * measured once.
 */
export function wrapByWidth(text: string, width: number, measure: (piece: string) => number): string[] {
  const lines: string[] = [];
  let line = '';
  let lineWidth = 0;
  for (const word of text.split(/\s+/).filter((w) => w !== '')) {
    if (line === '') {
      line = word;
      lineWidth = measure(word);
      continue;
    }
    const added = measure(` ${word}`);
    if (lineWidth + added > width) {
      lines.push(line);
      line = word;
      lineWidth = measure(word);
    } else {
      line = `${line} ${word}`;
      lineWidth += added;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

class Writer {
  private page!: PDFPage;
  private y = TOP;

  constructor(
    private readonly doc: PDFDocument,
    private readonly regular: PDFFont,
    private readonly bold: PDFFont,
  ) {
    this.newPage();
  }

  newPage(): void {
    this.page = this.doc.addPage([WIDTH, HEIGHT]);
    this.page.drawText('TAVRELIN', { x: 42, y: 812, size: 9, font: this.bold, color: GREEN });
    this.y = TOP;
  }

  space(points: number): void {
    this.y -= points;
  }

  ensure(points: number): void {
    if (this.y - points < BOTTOM) this.newPage();
  }

  paragraph(text: string, style: Style = {}): void {
    const size = style.size ?? 10;
    const font = style.bold ? this.bold : this.regular;
    const indent = style.indent ?? 0;
    const lines = wrapByWidth(quizPdfText(text), TEXT_WIDTH - indent, (l) => font.widthOfTextAtSize(l, size));
    if (this.y - lines.length * (size + 4) < BOTTOM) this.newPage();
    for (const line of lines) {
      this.page.drawText(line, { x: LEFT + indent, y: this.y, size, font, color: style.colour ?? INK });
      this.y -= size + 4;
    }
  }
}

export async function quizReportPdf(entry: QuizHistoryEntry, locale?: string): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.setTitle(`${quizPdfText(entry.name)} - quiz report`);
  doc.setProducer('Tavrelin');
  const w = new Writer(doc, await doc.embedFont(StandardFonts.Helvetica), await doc.embedFont(StandardFonts.HelveticaBold));
  const number = (n: number) => n.toLocaleString(locale);

  w.paragraph('DETAILED QUIZ REPORT', { size: 22, bold: true });
  w.paragraph(entry.name, { size: 15, bold: true, colour: GREEN });
  w.paragraph(`Completed ${new Date(entry.endedAt).toLocaleString(locale)}`, { colour: GREY });
  w.space(12);
  w.paragraph('FINAL STANDINGS', { size: 13, bold: true });
  for (const p of quizStandings(entry, locale)) {
    const lifelines = p.lifelinesUsed.join(', ') || 'none';
    w.paragraph(`${p.rank}. ${p.name}  |  ${number(p.score)} points  |  ${p.correct}/${p.answered} correct  |  Lifelines: ${lifelines}`, {
      bold: p.rank === 1,
    });
  }
  w.space(12);
  w.paragraph('ANSWER DETAILS', { size: 13, bold: true });
  if (entry.results.length === 0) w.paragraph('No answers were recorded.');
  for (const r of entry.results) {
    w.ensure(RESULT_BLOCK);
    w.paragraph(`Question ${r.questionNumber}${r.bonus ? ' (passed)' : ''} - ${r.participantName}`, { bold: true, colour: r.correct ? GREEN : RED });
    w.paragraph(r.questionPrompt, { indent: 12 });
    w.paragraph(`Selected: ${r.selectedLabel}: ${r.selectedText}`, { indent: 12 });
    if (!r.correct) w.paragraph(`Correct: ${r.correctLabel}: ${r.correctText}`, { indent: 12 });
    w.paragraph(`${r.correct ? 'Correct' : 'Incorrect'} | ${number(r.pointsAwarded)} points`, { indent: 12, bold: true });
    w.space(7);
  }
  return doc.save({ useObjectStreams: false });
}
