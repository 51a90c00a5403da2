// Local calendar and wall-clock arithmetic for programmes: schedule dates are
// YYYY-MM-DD, start times HH:MM (24-hour), both in this computer's time zone.

import type { TimeFormat } from '../stores/settingsModel';

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The local date of an instant as YYYY-MM-DD. */
export function localDate(at: Date | number = Date.now()): string {
  const d = typeof at === 'number' ? new Date(at) : at;
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/** The local time of an instant as HH:MM. */
export function localTime(at: Date | number = Date.now()): string {
  const d = typeof at === 'number' ? new Date(at) : at;
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** Hours and minutes of "H:MM" or "HH:MM" (00:00 to 23:59); null otherwise. */
export function parseClockTime(value: string): { hours: number; minutes: number } | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(value);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return { hours, minutes };
}

/** Year, month (1-12) and day of a real calendar date YYYY-MM-DD; null otherwise. */
export function parseDate(value: string): { year: number; month: number; day: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  const probe = new Date(year, month - 1, day);
  if (probe.getFullYear() !== year || probe.getMonth() !== month - 1 || probe.getDate() !== day) return null;
  return { year, month, day };
}

/** A local date and time as epoch milliseconds (seconds 0); null when either part is unreadable. */
export function dateTimeToInstant(date: string, time: string): number | null {
  const d = parseDate(date);
  const t = parseClockTime(time);
  if (!d || !t) return null;
  return new Date(d.year, d.month - 1, d.day, t.hours, t.minutes, 0, 0).getTime();
}

/** Whether the date and time lie before the current local minute (seconds of now ignored). */
export function isInPast(date: string, time: string, now: number = Date.now()): boolean {
  const at = dateTimeToInstant(date, time);
  if (at === null) return false;
  const current = new Date(now);
  current.setSeconds(0, 0);
  return at < current.getTime();
}

/** YYYY-MM-DD plus n days; an unreadable date is returned unchanged. */
export function addDays(date: string, days: number): string {
  const d = parseDate(date);
  if (!d) return date;
  return localDate(new Date(d.year, d.month - 1, d.day + Math.trunc(days)));
}

/**
 * A start time plus a number of seconds: the time of day (modulo 24 hours)
 * and the whole days carried over. Null when the start is unreadable.
 */
export function addSecondsToClock(start: string, seconds: number): { time: string; dayOffset: number } | null {
  const t = parseClockTime(start);
  if (!t) return null;
  const total = Math.round(t.hours * 60 + t.minutes + (Number.isFinite(seconds) ? seconds : 0) / 60);
  const dayOffset = Math.floor(total / 1440);
  const minuteOfDay = total - dayOffset * 1440;
  return { time: `${pad2(Math.floor(minuteOfDay / 60))}:${pad2(minuteOfDay % 60)}`, dayOffset };
}

/** HH:MM in the 24-hour setting, "9:05 AM" in the 12-hour one; "—" when empty; unreadable values as stored. */
export function formatClockTime(value: string, format: TimeFormat): string {
  if (value === '') return '—';
  const t = parseClockTime(value);
  if (!t) return value;
  if (format === '24h') return `${pad2(t.hours)}:${pad2(t.minutes)}`;
  const hour = t.hours % 12 === 0 ? 12 : t.hours % 12;
  return `${hour}:${pad2(t.minutes)} ${t.hours < 12 ? 'AM' : 'PM'}`;
}

/** An instant as its local clock time by the same rule; "—" for none. */
export function formatInstantClock(ms: number | null | undefined, format: TimeFormat): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return '—';
  return formatClockTime(localTime(ms), format);
}

const LONG_DATE = new Intl.DateTimeFormat('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
const SHORT_DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });

/** "Tuesday 15 December 2026"; empty for an empty or invalid date. */
export function formatLongDate(date: string): string {
  const d = parseDate(date);
  return d ? LONG_DATE.format(new Date(d.year, d.month - 1, d.day)) : '';
}

/** "15 Dec 2026" for an instant; empty for an invalid one. */
export function formatShortDate(ms: number): string {
  const d = new Date(ms);
  return Number.isNaN(d.getTime()) ? '' : SHORT_DATE.format(d);
}

/** The scheduled start of a programme (today when it has no date); null without a start time. */
export function scheduledStart(programme: { date: string; startTime: string }, now: number = Date.now()): number | null {
  if (programme.startTime === '') return null;
  return dateTimeToInstant(programme.date === '' ? localDate(now) : programme.date, programme.startTime);
}
