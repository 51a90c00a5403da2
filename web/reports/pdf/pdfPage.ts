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

const ZERO = 48;
const SPACE = 32;
const LINE_BREAK = 10;
const MINUS = 45;
const POINT = 46;
/** Numbers at least this large are written by `pdfNumber` itself. */
const DIGITS_LIMIT = 1e9;

/**
 * The page writes its commands straight into bytes (ASCII: text is made safe
 * before it is written), so a report of a thousand pages builds no strings
 * that must be joined and encoded again.
 */
export class PdfPage {
  private buffer = new Uint8Array(4096);
  private length = 0;
  private fill = '';
  private stroke = '';
  private lineWidth = -1;
  private fontName: PdfFont | '' = '';
  private fontSize = -1;

  private reserve(count: number): void {
    if (this.length + count <= this.buffer.length) return;
    let size = this.buffer.length * 2;
    while (size < this.length + count) size *= 2;
    const grown = new Uint8Array(size);
    grown.set(this.buffer.subarray(0, this.length));
    this.buffer = grown;
  }

  /** Starts a command: commands are separated by line breaks. */
  private begin(): void {
    if (this.length === 0) return;
    this.reserve(1);
    this.buffer[this.length++] = LINE_BREAK;
  }

  private put(text: string): void {
    this.reserve(text.length);
    const buffer = this.buffer;
    let at = this.length;
    for (let i = 0; i < text.length; i += 1) {
      const code = text.charCodeAt(i);
      if (code > 0x7f) {
        // Not expected (text is made safe first), but kept as UTF-8 rather than cut.
        this.length = at;
        this.putEncoded(text.slice(i));
        return;
      }
      buffer[at++] = code;
    }
    this.length = at;
  }

  private putEncoded(text: string): void {
    const encoded = new TextEncoder().encode(text);
    this.reserve(encoded.length);
    this.buffer.set(encoded, this.length);
    this.length += encoded.length;
  }

  private putInteger(value: number): void {
    this.reserve(11);
    const buffer = this.buffer;
    if (value < 0) {
      buffer[this.length++] = MINUS;
      value = -value;
    }
    if (value < 10) {
      buffer[this.length++] = ZERO + value;
      return;
    }
    let digits = 1;
    for (let power = 10; power <= value; power *= 10) digits += 1;
    let at = this.length + digits;
    this.length = at;
    while (value > 0) {
      buffer[--at] = ZERO + (value % 10);
      value = Math.floor(value / 10);
    }
  }

  /** `pdfNumber(value)`, written without making the string. */
  private putNumber(value: number): void {
    if (!(Math.abs(value) < DIGITS_LIMIT)) {
      this.put(pdfNumber(value));
      return;
    }
    if (Number.isInteger(value)) {
      this.putInteger(value === 0 ? 0 : value);
      return;
    }
    const hundredths = Math.round(value * 100);
    if (hundredths === 0) {
      this.putInteger(0);
      return;
    }
    const magnitude = Math.abs(hundredths);
    if (hundredths < 0) {
      this.reserve(1);
      this.buffer[this.length++] = MINUS;
    }
    this.putInteger(Math.floor(magnitude / 100));
    const fraction = magnitude % 100;
    if (fraction === 0) return;
    this.reserve(3);
    this.buffer[this.length++] = POINT;
    this.buffer[this.length++] = ZERO + Math.floor(fraction / 10);
    if (fraction % 10 !== 0) this.buffer[this.length++] = ZERO + (fraction % 10);
  }

  private space(): void {
    this.reserve(1);
    this.buffer[this.length++] = SPACE;
  }

  /** Numbers separated by spaces, then the operator, as one command. */
  private command(operator: string, ...values: number[]): void {
    this.begin();
    for (const value of values) {
      this.putNumber(value);
      this.space();
    }
    this.put(operator);
  }

  private setFill(colour: Rgb): void {
    const key = colourKey(colour);
    if (key !== this.fill) {
      this.begin();
      this.put(key);
      this.put(' rg');
      this.fill = key;
    }
  }

  private setStroke(colour: Rgb, width: number): void {
    const key = colourKey(colour);
    if (key !== this.stroke) {
      this.begin();
      this.put(key);
      this.put(' RG');
      this.stroke = key;
    }
    if (width !== this.lineWidth) {
      this.command('w', width);
      this.lineWidth = width;
    }
  }

  /** One line of text; the text is made safe for the standard fonts here. */
  text(x: number, y: number, text: string, style: TextStyle): void {
    const font = style.font ?? 'F1';
    this.setFill(style.colour ?? INK);
    this.begin();
    this.put('BT ');
    if (font !== this.fontName || style.size !== this.fontSize) {
      this.put('/');
      this.put(font);
      this.space();
      this.putNumber(style.size);
      this.put(' Tf ');
      this.fontName = font;
      this.fontSize = style.size;
    }
    this.putNumber(x);
    this.space();
    this.putNumber(y);
    this.put(' Td (');
    this.put(escapePdfString(pdfSafeText(text)));
    this.put(') Tj ET');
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
    this.command('re f', x, y, width, height);
  }

  strokeRect(x: number, y: number, width: number, height: number, colour: Rgb, lineWidth = 1): void {
    this.setStroke(colour, lineWidth);
    this.command('re S', x, y, width, height);
  }

  line(x1: number, y1: number, x2: number, y2: number, colour: Rgb, lineWidth = 1): void {
    this.setStroke(colour, lineWidth);
    this.begin();
    this.putNumber(x1);
    this.space();
    this.putNumber(y1);
    this.put(' m ');
    this.putNumber(x2);
    this.space();
    this.putNumber(y2);
    this.put(' l S');
  }

  polyline(points: readonly (readonly [number, number])[], colour: Rgb, lineWidth = 1): void {
    if (points.length < 2) return;
    this.setStroke(colour, lineWidth);
    this.path(points);
    this.put(' S');
  }

  fillPolygon(points: readonly (readonly [number, number])[], colour: Rgb): void {
    if (points.length < 3) return;
    this.setFill(colour);
    this.path(points);
    this.put(' h f');
  }

  private path(points: readonly (readonly [number, number])[]): void {
    this.begin();
    points.forEach(([x, y], index) => {
      if (index > 0) this.space();
      this.putNumber(x);
      this.space();
      this.putNumber(y);
      this.put(index === 0 ? ' m' : ' l');
    });
  }

  /** The content stream as bytes (a view of the page's own buffer). */
  bytes(): Uint8Array {
    return this.buffer.subarray(0, this.length);
  }

  /** The content stream: the commands joined by line breaks. */
  content(): string {
    return new TextDecoder().decode(this.bytes());
  }
}
