// Duration formats shared by every screen that shows or edits a planned time.
// Durations are whole seconds.

const pad2 = (n: number) => String(n).padStart(2, '0');

function wholeSeconds(seconds: number): number {
  return Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
}

/**
 * Reads what an operator typed as a duration. A bare number is minutes
 * ("20" → 1200); otherwise M:SS or H:MM:SS with one or two digits per part
 * (parts are not limited to 59, so "5:75" is 375). Whitespace is ignored.
 * Anything else gives null.
 */
export function parseDurationEntry(text: string): number | null {
  const compact = text.replace(/\s+/g, '');
  if (compact === '') return null;
  if (/^\d+$/.test(compact)) return Number(compact) * 60;
  const parts = compact.split(':');
  if (parts.length < 2 || parts.length > 3) return null;
  if (!parts.every((part) => /^\d{1,2}$/.test(part))) return null;
  const numbers = parts.map(Number);
  if (numbers.length === 2) return numbers[0] * 60 + numbers[1];
  return numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
}

/** H:MM:SS from one hour upwards, otherwise MM:SS, for a whole, non-negative number of seconds. */
export function clockDigits(total: number): string {
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${pad2(m)}:${pad2(s)}`;
}

/** H:MM:SS from one hour upwards, otherwise MM:SS. Negative values show 00:00. */
export function formatDurationClock(seconds: number): string {
  return clockDigits(wholeSeconds(seconds));
}

/** "1h 5m", "2h", "45m" — rounded to whole minutes, for lists. */
export function formatDurationSummary(seconds: number): string {
  const minutes = Number.isFinite(seconds) ? Math.round(seconds / 60) : 0;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h > 0 && m > 0) return `${h}h ${m}m`;
  if (h > 0) return `${h}h`;
  return `${m}m`;
}

/** "45 MIN", "2 HR", "1 HR 5 MIN" — from the absolute value, rounded to minutes. */
export function formatMinutesLabel(seconds: number): string {
  const minutes = Number.isFinite(seconds) ? Math.round(Math.abs(seconds) / 60) : 0;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m} MIN`;
  if (m === 0) return `${h} HR`;
  return `${h} HR ${m} MIN`;
}
