// Planned times of a running order: where each item starts and when the
// programme finishes, from its start time and the items' durations.

import { addDays, addSecondsToClock, formatLongDate, isInPast, localDate } from './programmeTime';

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
