// Durations chosen on the Quick Timer setup page.

export const QUICK_TIMER_MIN_SECONDS = 60;
export const QUICK_TIMER_MAX_SECONDS = 86_400;

/** Between one minute and 24 hours, in whole seconds. */
export function clampQuickTimerSeconds(seconds: number): number {
  if (!Number.isFinite(seconds)) return QUICK_TIMER_MIN_SECONDS;
  return Math.min(QUICK_TIMER_MAX_SECONDS, Math.max(QUICK_TIMER_MIN_SECONDS, Math.round(seconds)));
}

/**
 * The custom field: one to three digits of minutes, optionally a colon and
 * one or two digits of seconds ("5", "45:30", "5:75" = 6:15). Seconds are
 * not limited to 59. Answers unclamped seconds, or null for anything else.
 */
export function parseQuickTimerEntry(text: string): number | null {
  const match = /^(\d{1,3})(?::(\d{1,2}))?$/.exec(text.trim());
  if (!match) return null;
  return Number(match[1]) * 60 + (match[2] === undefined ? 0 : Number(match[2]));
}
