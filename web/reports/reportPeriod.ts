// The reporting period chosen on the Reports screen and the reports it keeps.

import type { ServiceReport } from '../stores/live/liveModel';

export type ReportPeriod =
  | { kind: 'days'; days: 7 | 30 }
  | { kind: 'all' }
  /** Local dates written YYYY-MM-DD; an empty date is no bound. */
  | { kind: 'custom'; from: string; to: string };

const DAY_MS = 86_400_000;

function localDate(text: string): { y: number; m: number; d: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d ? { y, m, d } : null;
}

/** 00:00:00.000 local time of the day, or null for a missing or invalid date. */
export function startOfLocalDay(text: string): number | null {
  const day = localDate(text);
  return day ? new Date(day.y, day.m - 1, day.d, 0, 0, 0, 0).getTime() : null;
}

/** 23:59:59.999 local time of the day, or null for a missing or invalid date. */
export function endOfLocalDay(text: string): number | null {
  const day = localDate(text);
  return day ? new Date(day.y, day.m - 1, day.d, 23, 59, 59, 999).getTime() : null;
}

/** The reports of the period, newest first. */
export function reportsInPeriod(reports: readonly ServiceReport[], period: ReportPeriod, now: number): ServiceReport[] {
  let kept: ServiceReport[];
  if (period.kind === 'days') {
    const since = now - period.days * DAY_MS;
    kept = reports.filter((report) => report.actualStart >= since);
  } else if (period.kind === 'custom') {
    const from = startOfLocalDay(period.from);
    const to = endOfLocalDay(period.to);
    kept = reports.filter(
      (report) => (from === null || report.actualStart >= from) && (to === null || report.actualStart <= to),
    );
  } else {
    kept = reports.slice();
  }
  return kept.sort((a, b) => b.actualStart - a.actualStart);
}

export type CustomPeriodError = 'missing' | 'order' | null;

/** Only the PDF needs a complete custom period: both dates, "From" not after "To". */
export function customPeriodError(period: ReportPeriod): CustomPeriodError {
  if (period.kind !== 'custom') return null;
  const from = startOfLocalDay(period.from);
  const to = startOfLocalDay(period.to);
  if (from === null || to === null) return 'missing';
  return from > to ? 'order' : null;
}

const LONG_DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });

/** "15 Dec 2026" for a YYYY-MM-DD local date, or null. */
export function formatPeriodDate(text: string): string | null {
  const start = startOfLocalDay(text);
  return start === null ? null : LONG_DATE.format(new Date(start));
}

/** The PDF's subtitle for the period. */
export function periodSubtitle(period: ReportPeriod): string {
  if (period.kind === 'all') return 'All completed events';
  if (period.kind === 'days') return `Last ${period.days} days`;
  return `${formatPeriodDate(period.from) ?? 'Beginning'} to ${formatPeriodDate(period.to) ?? 'Today'}`;
}
