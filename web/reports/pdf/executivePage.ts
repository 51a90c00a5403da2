// The executive page: key figures, the finish-variance trend, three findings
// and the recommended next decision.

import type { ServiceReport } from '../../stores/live/liveModel';
import { formatPdfDuration, formatPdfOutcome } from '../reportDurations';
import { reportFigures, varianceByTitle, type ReportSummary } from '../reportFigures';
import { PdfPage } from './pdfPage';
import { COLOURS, CONTENT_WIDTH, LEFT, drawMetricCard, drawPageFrame } from './reportStyle';

export interface ExecutiveContext {
  reports: readonly ServiceReport[];
  summary: ReportSummary;
  subtitle: string;
  generated: string;
  /** "05 Mar" for a report's start. */
  shortDate: (ms: number) => string;
}

const CARD_WIDTH = 120.25;
const CARD_XS = [42, 172.25, 302.5, 432.75];

export function executiveFindings(reports: readonly ServiceReport[], summary: ReportSummary): string[] {
  const first =
    summary.averageCompletion < 100
      ? `Only ${summary.averageCompletion}% of planned programme items were concluded. Timing results are incomplete until all items are run or intentionally skipped.`
      : 'All planned programme items were concluded, so the timing comparison is decision-ready.';
  const groups = varianceByTitle(reports);
  const overrun = groups.find((group) => group.varianceSeconds > 0);
  const second = overrun
    ? `${overrun.title.trim()} created the largest cumulative overrun: ${formatPdfDuration(overrun.varianceSeconds)} across ${overrun.occurrences} ${overrun.occurrences === 1 ? 'occurrence' : 'occurrences'}.`
    : 'No completed programme item exceeded its planned allocation in this period.';
  const saving = [...groups].reverse().find((group) => group.varianceSeconds < 0);
  const third = saving
    ? `${saving.title.trim()} delivered the largest time saving: ${formatPdfDuration(-saving.varianceSeconds)} below plan in total.`
    : 'More completed events are needed to establish a reliable time-saving baseline.';
  return [first, second, third];
}

export function executiveDecision(summary: ReportSummary): string {
  if (summary.averageCompletion < 100) {
    return 'Improve operator close-out: every item should be marked completed or intentionally skipped before ending an event. This will make future comparisons trustworthy.';
  }
  if (summary.exceededItems > 0) {
    return 'Review repeat overruns before the next planning meeting and agree allocation changes with programme owners.';
  }
  return 'Retain the current plan and collect at least four comparable events before changing standard allocations.';
}

function drawTrendChart(page: PdfPage, ctx: ExecutiveContext, x: number, y: number, w: number, h: number): void {
  page.fillRect(x, y, w, h, COLOURS.white);
  page.strokeRect(x, y, w, h, COLOURS.rule);
  page.text(x + 14, y + h - 23, 'FINISH VARIANCE TREND', { font: 'F2', size: 8, colour: COLOURS.grey });
  const ordered = [...ctx.reports].sort((a, b) => a.actualStart - b.actualStart);
  if (ordered.length < 2) {
    page.text(x + 14, y + h - 57, 'BASELINE', { font: 'F2', size: 20, colour: COLOURS.dark });
    page.wrappedText(
      x + 14,
      y + h - 78,
      'Complete at least two events to reveal whether punctuality is improving or declining.',
      w - 28,
      { size: 9, colour: COLOURS.grey },
    );
    return;
  }
  const variances = ordered.map((report) => reportFigures(report).varianceSeconds);
  const scale = Math.max(60, ...variances.map(Math.abs));
  const left = x + 34;
  const right = x + w - 16;
  const bottom = y + 30;
  const top = y + h - 43;
  const middle = (top + bottom) / 2;
  page.line(left, middle, right, middle, COLOURS.rule, 1);
  page.text(left, middle + 3, 'ON PLAN', { font: 'F2', size: 6.5, colour: COLOURS.grey });
  page.text(x + 4, top - 2, `+${formatPdfDuration(scale)}`, { font: 'F3', size: 6.5, colour: COLOURS.red });
  page.text(x + 4, bottom, `-${formatPdfDuration(scale)}`, { font: 'F3', size: 6.5, colour: COLOURS.dark });
  const n = ordered.length;
  const points = variances.map((variance, i) => {
    const px = left + (i * (right - left)) / (n - 1);
    const py = middle + (variance / scale) * ((top - bottom) / 2);
    return [px, py] as const;
  });
  page.polyline(points, COLOURS.primary, 2);
  points.forEach(([px, py], i) => {
    const variance = variances[i];
    const tone = variance > 0 ? COLOURS.red : COLOURS.dark;
    page.fillRect(px - 2.5, py - 2.5, 5, 5, variance > 0 ? COLOURS.red : COLOURS.primary);
    const labelX = Math.max(left, Math.min(px - 16, right - 45));
    page.text(labelX, variance < 0 ? py - 12 : py + 8, formatPdfOutcome(variance), { font: 'F2', size: 6, colour: tone });
    page.text(px - 12, bottom - 14, ctx.shortDate(ordered[i].actualStart), { size: 6.5, colour: COLOURS.grey });
  });
}

export function buildExecutivePage(ctx: ExecutiveContext): PdfPage {
  const { summary } = ctx;
  const page = new PdfPage();
  drawPageFrame(page, 'Executive report');
  page.text(LEFT, 748, 'Event performance', { font: 'F2', size: 27 });
  page.text(LEFT, 724, ctx.subtitle, { size: 12, colour: COLOURS.grey });
  page.text(LEFT, 706, `Generated ${ctx.generated}`, { size: 8, colour: COLOURS.grey });

  const complete = summary.averageCompletion >= 100;
  const variance = summary.averageVarianceSeconds;
  drawMetricCard(page, CARD_XS[0], 598, CARD_WIDTH, {
    label: 'Events',
    value: String(summary.services),
    detail: 'selected period',
  });
  drawMetricCard(page, CARD_XS[1], 598, CARD_WIDTH, {
    label: 'On plan',
    value: `${summary.onTimeRate}%`,
    detail: 'complete runs only',
    accent: summary.onTimeRate >= 80 ? COLOURS.primary : COLOURS.amber,
  });
  drawMetricCard(page, CARD_XS[2], 598, CARD_WIDTH, {
    label: 'Programme',
    value: `${summary.averageCompletion}%`,
    detail: 'items concluded',
    accent: complete ? COLOURS.primary : COLOURS.amber,
  });
  drawMetricCard(
    page,
    CARD_XS[3],
    598,
    CARD_WIDTH,
    complete
      ? {
          label: 'Avg finish',
          value: formatPdfOutcome(variance),
          detail: 'against full plan',
          accent: variance > 0 ? COLOURS.red : COLOURS.primary,
        }
      : { label: 'Avg finish', value: 'Incomplete', detail: 'not comparable yet', accent: COLOURS.amber },
  );

  drawTrendChart(page, ctx, LEFT, 402, CONTENT_WIDTH, 166);

  page.text(LEFT, 372, 'EXECUTIVE FINDINGS', { font: 'F2', size: 9, colour: COLOURS.dark });
  let y = 347;
  executiveFindings(ctx.reports, summary).forEach((finding, index) => {
    const warn = index === 0 && !complete;
    page.fillRect(LEFT, y - 3, 18, 18, warn ? [0.99, 0.94, 0.84] : COLOURS.pale);
    page.text(48, y + 2, String(index + 1), { font: 'F2', size: 8, colour: warn ? COLOURS.amber : COLOURS.dark });
    const lines = page.wrappedText(70, y + 5, finding, 483, { size: 9 }, 12);
    y = y + 5 - 12 * lines - 12;
  });

  page.fillRect(LEFT, 79, CONTENT_WIDTH, 67, COLOURS.pale);
  page.text(57, 125, 'RECOMMENDED NEXT DECISION', { font: 'F2', size: 8, colour: COLOURS.dark });
  page.wrappedText(57, 106, executiveDecision(summary), 481, { size: 9 }, 12);
  return page;
}
