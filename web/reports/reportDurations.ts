// Duration texts of the service reports: the short form on screen and the
// fuller forms written into the PDF. Values are signed whole seconds.

const MINUS = '\u2212';

/**
 * On screen: "1h 5m", "2h", "45m", "0m"; negative values start with a real
 * minus sign. Minutes are rounded, so 3,585 s reads "60m"; with hours a
 * rounded-up 60 minutes carries into the hour ("2h", not "1h 60m").
 */
export function formatScreenDuration(seconds: number): string {
  const value = Number.isFinite(seconds) ? Math.round(seconds) : 0;
  const magnitude = Math.abs(value);
  let hours = Math.floor(magnitude / 3600);
  let minutes = Math.round((magnitude - hours * 3600) / 60);
  if (hours > 0 && minutes === 60) {
    hours += 1;
    minutes = 0;
  }
  const text = hours > 0 ? (minutes !== 0 ? `${hours}h ${minutes}m` : `${hours}h`) : `${minutes}m`;
  return value < 0 && text !== '0m' ? `${MINUS}${text}` : text;
}

/** In the PDF: "2h 0m", "59m 45s", "12m", "40s", with "-" in front of negative values. */
export function formatPdfDuration(seconds: number): string {
  const value = Number.isFinite(seconds) ? Math.round(seconds) : 0;
  const magnitude = Math.abs(value);
  const hours = Math.floor(magnitude / 3600);
  const minutes = Math.floor((magnitude % 3600) / 60);
  const rest = magnitude % 60;
  let text: string;
  if (hours > 0) text = `${hours}h ${minutes}m`;
  else if (minutes > 0) text = rest !== 0 ? `${minutes}m ${rest}s` : `${minutes}m`;
  else text = `${rest}s`;
  return value < 0 ? `-${text}` : text;
}

/** "On plan", "4m over", "1m 30s under" for a variance against the plan. */
export function formatPdfOutcome(seconds: number): string {
  const value = Number.isFinite(seconds) ? Math.round(seconds) : 0;
  if (value === 0) return 'On plan';
  return value > 0 ? `${formatPdfDuration(value)} over` : `${formatPdfDuration(-value)} under`;
}
