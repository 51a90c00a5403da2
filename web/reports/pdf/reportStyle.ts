// The report pages' colours, the frame every page shares and the metric card.

import type { PdfPage, Rgb } from './pdfPage';

export const COLOURS = {
  primary: [0.02, 0.48, 0.22],
  dark: [0.02, 0.31, 0.16],
  pale: [0.92, 0.97, 0.94],
  ink: [0.07, 0.1, 0.08],
  grey: [0.36, 0.41, 0.38],
  rule: [0.84, 0.88, 0.85],
  red: [0.72, 0.12, 0.12],
  amber: [0.72, 0.4, 0.04],
  card: [0.98, 0.99, 0.98],
  zebra: [0.97, 0.98, 0.97],
  plan: [0.8, 0.86, 0.82],
  white: [1, 1, 1],
} as const satisfies Record<string, Rgb>;

export const CHART_PALETTE: readonly Rgb[] = [
  [0.02, 0.48, 0.22],
  [0.1, 0.35, 0.58],
  [0.86, 0.48, 0.08],
  [0.52, 0.24, 0.66],
  [0.76, 0.16, 0.22],
  [0.12, 0.58, 0.56],
  [0.45, 0.48, 0.18],
  [0.34, 0.38, 0.36],
];

export const LEFT = 42;
export const RIGHT = 553;
export const CONTENT_WIDTH = RIGHT - LEFT;

/** White page, top band, product name, page title in capitals and the rule under them. */
export function drawPageFrame(page: PdfPage, title: string): void {
  page.fillRect(0, 0, 595, 842, COLOURS.white);
  page.fillRect(0, 832, 595, 10, COLOURS.primary);
  page.text(LEFT, 799, 'TAVRELIN', { font: 'F2', size: 15, colour: COLOURS.dark });
  const caps = title.toUpperCase();
  page.text(RIGHT - 5.5 * caps.length, 801, caps, { font: 'F2', size: 8, colour: COLOURS.grey });
  page.line(LEFT, 786, RIGHT, 786, COLOURS.rule);
}

/** Drawn on every page once the page count is known. */
export function drawPageFooter(page: PdfPage, index: number, count: number): void {
  page.line(LEFT, 42, RIGHT, 42, COLOURS.rule);
  page.text(LEFT, 25, 'Confidential event performance report', { size: 7, colour: COLOURS.grey });
  page.text(505, 25, `Page ${index} of ${count}`, { size: 7, colour: COLOURS.grey });
}

export interface MetricCard {
  label: string;
  value: string;
  detail: string;
  accent?: Rgb;
  valueColour?: Rgb;
}

/** An 82-high card with an accent bar, the label, a large value and a detail line. */
export function drawMetricCard(page: PdfPage, x: number, y: number, width: number, card: MetricCard): void {
  page.fillRect(x, y, width, 82, COLOURS.card);
  page.strokeRect(x, y, width, 82, COLOURS.rule);
  page.fillRect(x, y + 78, width, 4, card.accent ?? COLOURS.primary);
  page.text(x + 12, y + 59, card.label.toUpperCase(), { font: 'F2', size: 7.5, colour: COLOURS.grey });
  page.text(x + 12, y + 32, card.value, { font: 'F2', size: 17, colour: card.valueColour ?? COLOURS.ink });
  page.text(x + 12, y + 13, card.detail, { size: 7.5, colour: COLOURS.grey });
}

/** A table's dark header band with white headings. */
export function drawHeaderBand(
  page: PdfPage,
  bandY: number,
  height: number,
  headingY: number,
  headings: readonly (readonly [string, number])[],
): void {
  page.fillRect(LEFT, bandY, CONTENT_WIDTH, height, COLOURS.dark);
  for (const [text, x] of headings) page.text(x, headingY, text, { font: 'F2', size: 7.5, colour: COLOURS.white });
}
