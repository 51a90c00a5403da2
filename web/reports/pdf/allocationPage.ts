// The time allocation page: planned and actual ring charts and bars for the
// activities that took the most time.

import { formatPdfDuration, formatPdfOutcome } from '../reportDurations';
import type { ActivityStats } from '../reportFigures';
import { PdfPage, type Rgb } from './pdfPage';
import { clipPdfText } from './textSafety';
import { CHART_PALETTE, COLOURS, CONTENT_WIDTH, LEFT, drawPageFrame } from './reportStyle';

const paletteColour = (index: number): Rgb => CHART_PALETTE[index % CHART_PALETTE.length];

/**
 * Slices clockwise from the top, each a filled polygon from the centre with
 * steps of at most 10 degrees (at least 3 per slice) along the arc.
 */
function drawRingChart(
  page: PdfPage,
  cx: number,
  cy: number,
  values: readonly number[],
  label: string,
): void {
  const total = values.reduce((a, b) => a + b, 0);
  if (total <= 0) return;
  const radius = 76;
  let start = 0;
  values.forEach((value, index) => {
    if (value <= 0) return;
    const sweep = (value / total) * 360;
    const steps = Math.max(3, Math.ceil(sweep / 10));
    const points: [number, number][] = [[cx, cy]];
    for (let step = 0; step <= steps; step += 1) {
      const degrees = start + (sweep * step) / steps;
      const radians = (degrees * Math.PI) / 180;
      points.push([cx + radius * Math.sin(radians), cy + radius * Math.cos(radians)]);
    }
    page.fillPolygon(points, paletteColour(index));
    start += sweep;
  });
  const disc: [number, number][] = [];
  for (let step = 0; step < 36; step += 1) {
    const radians = (step * 10 * Math.PI) / 180;
    disc.push([cx + 31 * Math.sin(radians), cy + 31 * Math.cos(radians)]);
  }
  page.fillPolygon(disc, COLOURS.white);
  page.text(cx - 18, cy + 2, label, { font: 'F2', size: 7, colour: COLOURS.grey });
  page.text(cx - 22, cy - 13, formatPdfDuration(total), { font: 'F2', size: 9 });
}

export function buildAllocationPage(activities: readonly ActivityStats[]): PdfPage {
  const page = new PdfPage();
  drawPageFrame(page, 'Time allocation');
  page.text(LEFT, 748, 'Where event time went', { font: 'F2', size: 25 });
  page.wrappedText(
    LEFT,
    723,
    'Compare the programme allocation with the time actually consumed during completed activities.',
    CONTENT_WIDTH,
    { size: 9, colour: COLOURS.grey },
  );
  page.text(LEFT, 667, 'PLANNED TIME ALLOCATION', { font: 'F2', size: 9, colour: COLOURS.dark });
  page.text(310, 667, 'ACTUAL TIME CONSUMED', { font: 'F2', size: 9, colour: COLOURS.dark });
  drawRingChart(page, 151, 562, activities.map((a) => a.plannedSeconds), 'PLAN');
  drawRingChart(page, 420, 562, activities.map((a) => a.actualSeconds), 'ACTUAL');
  page.line(297.5, 458, 297.5, 680, COLOURS.rule);

  page.text(LEFT, 426, 'TOP ACTIVITIES BY TIME', { font: 'F2', size: 9, colour: COLOURS.dark });
  page.fillRect(352, 420, 9, 9, COLOURS.plan);
  page.text(366, 421, 'Planned', { font: 'F2', size: 7, colour: COLOURS.grey });
  page.fillRect(425, 420, 9, 9, COLOURS.primary);
  page.text(439, 421, 'Actual', { font: 'F2', size: 7, colour: COLOURS.grey });

  const shown = activities.slice(0, 6);
  if (shown.length === 0) {
    page.wrappedText(LEFT, 392, 'Complete programme items to populate activity charts.', CONTENT_WIDTH, {
      size: 9,
      colour: COLOURS.grey,
    });
    return page;
  }
  const largest = Math.max(1, ...shown.flatMap((a) => [a.plannedSeconds, a.actualSeconds]));
  shown.forEach((activity, index) => {
    const y = 392 - index * 47;
    page.fillRect(LEFT, y - 2, 8, 8, paletteColour(index));
    page.text(56, y, clipPdfText(activity.title, 25), { font: 'F2', size: 8.5 });
    page.fillRect(205, y + 4, (activity.plannedSeconds / largest) * 245, 7, COLOURS.plan);
    page.fillRect(205, y - 7, (activity.actualSeconds / largest) * 245, 7, COLOURS.primary);
    page.text(463, y, formatPdfDuration(activity.actualSeconds), { font: 'F3', size: 8 });
    const difference = activity.actualSeconds - activity.plannedSeconds;
    page.text(510, y, formatPdfOutcome(difference), {
      font: 'F2',
      size: 6.5,
      colour: difference > 0 ? COLOURS.red : COLOURS.dark,
    });
    page.line(LEFT, y - 18, LEFT + CONTENT_WIDTH, y - 18, COLOURS.rule);
  });
  return page;
}
