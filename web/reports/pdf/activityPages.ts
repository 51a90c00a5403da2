// The activity performance pages: one row per activity (14 to a page) with
// its runs, on-time rate, average variance and an assessment.

import { formatPdfOutcome } from '../reportDurations';
import type { ActivityStats } from '../reportFigures';
import { PdfPage, type Rgb } from './pdfPage';
import { COLOURS, CONTENT_WIDTH, LEFT, drawHeaderBand, drawPageFrame } from './reportStyle';
import { clipPdfText } from './textSafety';

export const ACTIVITIES_PER_PAGE = 14;

const HEADINGS: readonly (readonly [string, number])[] = [
  ['Activity', 51],
  ['Runs', 285],
  ['On time', 330],
  ['Avg variance', 395],
  ['Assessment', 482],
];

export function onTimeRate(activity: ActivityStats): number {
  return activity.occurrences === 0 ? 0 : Math.round((100 * activity.onTimeOccurrences) / activity.occurrences);
}

export function averageVariance(activity: ActivityStats): number {
  return activity.occurrences === 0 ? 0 : (activity.actualSeconds - activity.plannedSeconds) / activity.occurrences;
}

export function assessActivity(activity: ActivityStats): { text: string; colour: Rgb } {
  if (activity.occurrences < 3) return { text: 'More data', colour: COLOURS.grey };
  if (onTimeRate(activity) >= 80) return { text: 'On track', colour: COLOURS.dark };
  if (averageVariance(activity) > 0) return { text: 'Improve', colour: COLOURS.red };
  return { text: 'Variable', colour: COLOURS.amber };
}

export function buildActivityPages(activities: readonly ActivityStats[]): PdfPage[] {
  const pages: PdfPage[] = [];
  for (let first = 0; first === 0 || first < activities.length; first += ACTIVITIES_PER_PAGE) {
    const page = new PdfPage();
    drawPageFrame(page, first === 0 ? 'Activity performance' : 'Activity performance - continued');
    page.text(LEFT, 748, 'Consistency by activity', { font: 'F2', size: 25 });
    page.wrappedText(
      LEFT,
      723,
      'On-time rates use completed occurrences only. At least three occurrences are required before Tavrelin labels a pattern reliable.',
      CONTENT_WIDTH,
      { size: 9, colour: COLOURS.grey },
    );
    drawHeaderBand(page, 663, 25, 671, HEADINGS);
    activities.slice(first, first + ACTIVITIES_PER_PAGE).forEach((activity, index) => {
      const y = 637 - index * 29;
      if (index % 2 === 0) page.fillRect(LEFT, y - 7, CONTENT_WIDTH, 27, COLOURS.zebra);
      page.text(51, y + 2, clipPdfText(activity.title, 36), { size: 8.5 });
      page.text(292, y, String(activity.occurrences), { font: 'F3', size: 8 });
      const rate = onTimeRate(activity);
      page.text(337, y, `${rate}%`, { font: 'F3', size: 8, colour: rate >= 80 ? COLOURS.dark : COLOURS.red });
      const average = averageVariance(activity);
      page.text(395, y, formatPdfOutcome(average), {
        font: 'F3',
        size: 7.5,
        colour: Math.round(average) > 0 ? COLOURS.red : COLOURS.ink,
      });
      const assessment = assessActivity(activity);
      page.text(482, y, assessment.text, { font: 'F2', size: 7.5, colour: assessment.colour });
      page.line(LEFT, y - 7, LEFT + CONTENT_WIDTH, y - 7, COLOURS.rule);
    });
    pages.push(page);
  }
  return pages;
}
