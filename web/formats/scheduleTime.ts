// Planned times of a running order: where each item starts and when the
// programme finishes, from its start time and the items' durations.

import { addDays, addSecondsToClock, formatLongDate, isInPast, localDate, localTime } from './programmeTime';

/** The planned start (HH:MM, wrapping past midnight) of every item; empty strings without a start time. */
export function plannedStarts(startTime: string, items: readonly { durationSeconds: number }[]): string[] {
  let elapsed = 0;
  return items.map((item) => {
    const at = addSecondsToClock(startTime, elapsed);
    elapsed += Math.max(0, item.durationSeconds);
    return at ? at.time : '';
  });
}

export interface PlannedFinish {
  /** HH:MM, or "" without a start time. */
  time: string;
  /** "Next day", "Next day · Wednesday 16 December 2026", or "" on the same day. */
  hint: string;
}

/** Start time plus the total; the next-day hint names the date when the programme has one. */
export function plannedFinish(date: string, startTime: string, totalSeconds: number): PlannedFinish {
  const finish = addSecondsToClock(startTime, totalSeconds);
  if (!finish) return { time: '', hint: '' };
  if (finish.dayOffset <= 0) return { time: finish.time, hint: '' };
  const longDate = date === '' ? '' : formatLongDate(addDays(date, finish.dayOffset));
  return { time: finish.time, hint: longDate === '' ? 'Next day' : `Next day · ${longDate}` };
}

export const START_IN_PAST = 'Start time must be in the future. Please choose a later date or time.';

/** Whether the start-time check fails: a programme that is not completed, with a start time in the past. */
export function startTimeInPast(form: { date: string; startTime: string }, completed: boolean, now: number = Date.now()): boolean {
  if (completed || form.startTime === '') return false;
  return isInPast(form.date === '' ? localDate(now) : form.date, form.startTime, now);
}

type Schedule = { date: string; startTime: string };

/**
 * The Builder's start-time check, run before a save, Mark as Ready or
 * Launch: only when the operator changed the date or the start time, never
 * for the programme that is live (Launch is its way back to the console), so
 * a programme that has simply reached its start can still be renamed,
 * saved and relaunched.
 */
export function startTimeRefused(form: Schedule, stored: Schedule, { completed, live }: { completed: boolean; live: boolean }, now: number = Date.now()): boolean {
  if (live || (form.date === stored.date && form.startTime === stored.startTime)) return false;
  return startTimeInPast(form, completed, now);
}

/** Minutes a new programme's start lies ahead at least. */
export const NEW_PROGRAMME_LEAD_MINUTES = 10;

/** A new programme's start: the next full quarter-hour at least ten minutes ahead (14:07 gives 14:30, 14:05 gives 14:15). */
export function newProgrammeStart(now: number = Date.now()): Schedule {
  const at = new Date(now + NEW_PROGRAMME_LEAD_MINUTES * 60_000);
  if (at.getSeconds() !== 0 || at.getMilliseconds() !== 0 || at.getMinutes() % 15 !== 0) {
    at.setSeconds(0, 0);
    at.setMinutes(Math.floor(at.getMinutes() / 15) * 15 + 15);
  }
  return { date: localDate(at), startTime: localTime(at) };
}
