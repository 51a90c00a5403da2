// Texts of the Reports screen computed from the figures.

import { formatScreenDuration } from '../../reports/reportDurations';
import type { ReportFigures } from '../../reports/reportFigures';

/** "67% completed", "5m late", "−3m early" or "On time", and whether it is shown in red. */
export function eventOutcome(figures: ReportFigures): { text: string; late: boolean } {
  const late = figures.varianceSeconds > 0;
  if (figures.completion < 100) return { text: `${figures.completion}% completed`, late };
  if (figures.varianceSeconds > 0) return { text: `${formatScreenDuration(figures.varianceSeconds)} late`, late };
  if (figures.varianceSeconds < 0) return { text: `${formatScreenDuration(figures.varianceSeconds)} early`, late };
  return { text: 'On time', late };
}

/** An item's difference: "—" without an actual time, "On time", "+2m" or "−1m". */
export function itemDifference(planned: number, actual: number | null): { text: string; over: boolean } {
  if (actual === null) return { text: '—', over: false };
  const difference = actual - planned;
  if (difference === 0) return { text: 'On time', over: false };
  const text = formatScreenDuration(difference);
  return { text: difference > 0 ? `+${text}` : text, over: difference > 0 };
}

const DATE_TIME = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });

/** The start of an event in the user's locale. */
export function eventStartText(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? '—' : DATE_TIME.format(date);
}
