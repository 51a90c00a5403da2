// The month grid of the date picker (weeks start on Monday) and the
// quarter-hour list of the time picker.

import { localDate } from '../../../formats/programmeTime';

export const WEEKDAY_LABELS = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'];

/** Weeks of a month (month 1-12) as YYYY-MM-DD, with null before the 1st and after the last day. */
export function monthWeeks(year: number, month: number): (string | null)[][] {
  const first = new Date(year, month - 1, 1);
  const days = new Date(year, month, 0).getDate();
  const lead = (first.getDay() + 6) % 7; // Monday = 0
  const cells: (string | null)[] = Array.from({ length: lead }, () => null);
  for (let d = 1; d <= days; d += 1) cells.push(localDate(new Date(year, month - 1, d)));
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks: (string | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

const MONTH_HEADING = new Intl.DateTimeFormat('en-GB', { month: 'long', year: 'numeric' });

export function monthHeading(year: number, month: number): string {
  return MONTH_HEADING.format(new Date(year, month - 1, 1));
}

/** 00:00, 00:15, … 23:45. */
export const QUARTER_HOURS: readonly string[] = Array.from({ length: 96 }, (_, i) => `${String(Math.floor(i / 4)).padStart(2, '0')}:${String((i % 4) * 15).padStart(2, '0')}`);
