// The detailed breakdown of one event: its figures, every item in running
// order (continuing on further pages as needed) and a management note.

import type { ServiceReport } from '../../stores/live/liveModel';
import { formatPdfDuration, formatPdfOutcome } from '../reportDurations';
import { reportFigures } from '../reportFigures';
import { PdfPage } from './pdfPage';
import { COLOURS, CONTENT_WIDTH, LEFT, drawHeaderBand, drawMetricCard, drawPageFrame } from './reportStyle';
import { clipPdfText } from './textSafety';

const HEADINGS: readonly (readonly [string, number])[] = [
  ['Programme item', 51],
  ['Status', 290],
  ['Planned', 370],
  ['Actual', 433],
  ['Variance', 490],
];

const CARD_WIDTH = 163.67;
const ROW_STEP = 25;
/** A row below this starts a continuation page. */
const LOWEST_ROW = 86;
/** The management note needs the next row position above this. */
const NOTE_ROOM = 125;

export function managementNote(report: ServiceReport): string {
  const figures = reportFigures(report);
  if (figures.completion < 100) {
    const notRun = report.items.filter((item) => item.status === 'not-run').length;
    return `${notRun} planned items were not run. The apparent early finish is not a valid measure of schedule efficiency.`;
  }
  if (figures.varianceSeconds > 0) {
    return `The event finished ${formatPdfDuration(figures.varianceSeconds)} over plan. Review the red rows before the next event.`;
  }
  return `The full programme concluded ${formatPdfDuration(-figures.varianceSeconds)} within plan. Preserve allocations that performed consistently.`;
}

export function buildBreakdownPages(report: ServiceReport, startText: string): PdfPage[] {
  const figures = reportFigures(report);
  const complete = figures.completion >= 100;
  let page = new PdfPage();
  const pages = [page];
  drawPageFrame(page, 'Detailed breakdown');
  page.text(LEFT, 748, report.programmeName, { font: 'F2', size: 22 });
  page.text(LEFT, 724, startText, { size: 9, colour: COLOURS.grey });
  drawMetricCard(page, 42, 656, CARD_WIDTH, {
    label: 'Planned',
    value: formatPdfDuration(figures.plannedSeconds),
    detail: 'full programme',
  });
  drawMetricCard(page, 215.67, 656, CARD_WIDTH, {
    label: 'Actual',
    value: formatPdfDuration(figures.actualSeconds),
    detail: `${figures.completion}% complete`,
    accent: complete ? COLOURS.primary : COLOURS.amber,
  });
  drawMetricCard(
    page,
    389.33,
    656,
    CARD_WIDTH,
    complete
      ? {
          label: 'Outcome',
          value: formatPdfOutcome(figures.varianceSeconds),
          detail: 'against plan',
          accent: figures.varianceSeconds > 0 ? COLOURS.red : COLOURS.primary,
        }
      : { label: 'Outcome', value: 'Incomplete', detail: 'do not compare yet', accent: COLOURS.amber },
  );
  page.text(LEFT, 622, 'PROGRAMME ITEM BREAKDOWN', { font: 'F2', size: 9, colour: COLOURS.dark });
  drawHeaderBand(page, 591, 24, 599, HEADINGS);

  let y = 568;
  report.items.forEach((item, index) => {
    if (y < LOWEST_ROW) {
      page = new PdfPage();
      pages.push(page);
      drawPageFrame(page, 'Details - continued');
      page.text(LEFT, 748, report.programmeName, { font: 'F2', size: 16 });
      drawHeaderBand(page, 708, 24, 716, HEADINGS);
      y = 685;
    }
    if (index % 2 === 0) page.fillRect(LEFT, y - 7, CONTENT_WIDTH, 25, COLOURS.zebra);
    page.text(51, y + 1, clipPdfText(item.title, 38), { size: 8 });
    page.text(290, y, item.status.replace('-', ' '), {
      size: 8,
      colour: item.status === 'not-run' ? COLOURS.amber : COLOURS.grey,
    });
    page.text(370, y, formatPdfDuration(item.plannedSeconds), { font: 'F3', size: 8 });
    page.text(433, y, item.actualSeconds === null ? '-' : formatPdfDuration(item.actualSeconds), { font: 'F3', size: 8 });
    if (item.actualSeconds === null) {
      page.text(490, y, 'Not run', { font: 'F3', size: 7.5, colour: COLOURS.amber });
    } else {
      const difference = item.actualSeconds - item.plannedSeconds;
      page.text(490, y, formatPdfOutcome(difference), {
        font: 'F3',
        size: 7.5,
        colour: difference > 0 ? COLOURS.red : COLOURS.dark,
      });
    }
    page.line(LEFT, y - 7, LEFT + CONTENT_WIDTH, y - 7, COLOURS.rule);
    y -= ROW_STEP;
  });

  // y is where a further row would go; the note starts 20 below it.
  if (y > NOTE_ROOM) {
    const headingY = y - 20;
    page.text(LEFT, headingY, 'MANAGEMENT NOTE', { font: 'F2', size: 9, colour: COLOURS.dark });
    page.wrappedText(LEFT, headingY - 20, managementNote(report), CONTENT_WIDTH, { size: 9 });
  }
  return pages;
}
