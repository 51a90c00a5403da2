// Local date and time of an instant, for records such as activity rows.

const DATE_TIME = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
});

/** "9 Mar 2025, 18:04:05" in the computer's time zone; "—" for an invalid instant. */
export function formatLocalDateTime(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? '—' : DATE_TIME.format(date);
}
