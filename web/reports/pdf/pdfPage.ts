// One PDF page as a list of drawing commands (PDF 1.4 content stream). The
// page remembers the current colours, line width and font so each command
// only sets what changes, which keeps large reports small.

import { escapePdfString, pdfSafeText, wrapPdfText } from './textSafety';

export type Rgb = readonly [number, number, number];
export type PdfFont = 'F1' | 'F2' | 'F3';

export interface TextStyle {
  font?: PdfFont;
  size: number;
  colour?: Rgb;
}

export const INK: Rgb = [0.07, 0.1, 0.08];

/** A number with at most two decimals and no exponent. */
export function pdfNumber(value: number): string {
  if (Number.isInteger(value)) return String(value);
  const rounded = Math.round(value * 100) / 100;
  return Object.is(rounded, -0) ? '0' : String(rounded);
}

const colourKeys = new WeakMap<Rgb, string>();

function colourKey(c: Rgb): string {
  let key = colourKeys.get(c);
  if (key === undefined) {
    key = `${pdfNumber(c[0])} ${pdfNumber(c[1])} ${pdfNumber(c[2])}`;
    colourKeys.set(c, key);
  }
  return key;
}

export class PdfPage {
  private readonly commands: string[] = [];
  private fill = '';
  private stroke = '';
  private lineWidth = -1;
  private fontName: PdfFont | '' = '';
  private fontSize = -1;

  private setFill(colour: Rgb): void {
    const key = colourKey(colour);
    if (key !== this.fill) {
      this.commands.push(`${key} rg`);
      this.fill = key;
    }
  }

  private setStroke(colour: Rgb, width: number): void {
    const key = colourKey(colour);
    if (key !== this.stroke) {
      this.commands.push(`${key} RG`);
      this.stroke = key;
    }
    if (width !== this.lineWidth) {
      this.commands.push(`${pdfNumber(width)} w`);
      this.lineWidth = width;
    }
  }

  /** One line of text; the text is made safe for the standard fonts here. */
  text(x: number, y: number, text: string, style: TextStyle): void {
    const font = style.font ?? 'F1';
    this.setFill(style.colour ?? INK);
    let setFont = '';
    if (font !== this.fontName || style.size !== this.fontSize) {
      setFont = '/' + font + ' ' + pdfNumber(style.size) + ' Tf ';
      this.fontName = font;
      this.fontSize = style.size;
    }
    this.commands.push(
      'BT ' + setFont + pdfNumber(x) + ' ' + pdfNumber(y) + ' Td (' + escapePdfString(pdfSafeText(text)) + ') Tj ET',
    );
  }

  /**
   * Text wrapped to a width, first line at y, each next line `spacing` lower
   * (size + 4 unless given). Returns the number of lines drawn.
   */
  wrappedText(x: number, y: number, text: string, width: number, style: TextStyle, spacing = style.size + 4): number {
    const lines = wrapPdfText(text, width, style.size);
    lines.forEach((line, index) => this.text(x, y - index * spacing, line, style));
    return lines.length;
  }

  fillRect(x: number, y: number, width: number, height: number, colour: Rgb): void {
    this.setFill(colour);
    this.commands.push(`${pdfNumber(x)} ${pdfNumber(y)} ${pdfNumber(width)} ${pdfNumber(height)} re f`);
  }

  strokeRect(x: number, y: number, width: number, height: number, colour: Rgb, lineWidth = 1): void {
    this.setStroke(colour, lineWidth);
    this.commands.push(`${pdfNumber(x)} ${pdfNumber(y)} ${pdfNumber(width)} ${pdfNumber(height)} re S`);
  }

  line(x1: number, y1: number, x2: number, y2: number, colour: Rgb, lineWidth = 1): void {
    this.setStroke(colour, lineWidth);
    this.commands.push(`${pdfNumber(x1)} ${pdfNumber(y1)} m ${pdfNumber(x2)} ${pdfNumber(y2)} l S`);
  }

  polyline(points: readonly (readonly [number, number])[], colour: Rgb, lineWidth = 1): void {
    if (points.length < 2) return;
    this.setStroke(colour, lineWidth);
    this.commands.push(`${this.path(points)} S`);
  }

  fillPolygon(points: readonly (readonly [number, number])[], colour: Rgb): void {
    if (points.length < 3) return;
    this.setFill(colour);
    this.commands.push(`${this.path(points)} h f`);
  }

  private path(points: readonly (readonly [number, number])[]): string {
    return points
      .map(([x, y], index) => `${pdfNumber(x)} ${pdfNumber(y)} ${index === 0 ? 'm' : 'l'}`)
      .join(' ');
  }

  /** The content stream: the commands joined by line breaks. */
  content(): string {
    return this.commands.join('\n');
  }
}
