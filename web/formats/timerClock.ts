// The signed countdown clock used for the main timer everywhere it is shown:
// MM:SS, or h:MM:SS from one hour up, with a leading "-" in overtime.

import { clockDigits } from './duration';

/**
 * 59.9 → "00:59", 3600 → "1:00:00", −83.4 → "-01:23", −0.5 → "-00:00".
 * The absolute value is truncated to whole seconds, so the digits change at
 * the moment a whole second of remaining time has passed.
 */
export function formatTimerClock(seconds: number): string {
  const value = Number.isFinite(seconds) ? seconds : 0;
  const sign = value < 0 ? '-' : '';
  return sign + clockDigits(Math.floor(Math.abs(value)));
}
