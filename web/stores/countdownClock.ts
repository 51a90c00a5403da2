// Scheduling the re-evaluation of a running countdown. Screens refresh every
// 100 ms and, in addition, exactly when the displayed second changes: the
// next change is computed from the absolute end instant each time, so the
// digits flip on time and never drift, however long the timer runs.

export const REFRESH_INTERVAL_MS = 100;

/**
 * Whole milliseconds from `now` until the text of a countdown ending at
 * `endsAt` next changes. The clock truncates towards zero: while counting
 * down, the old digits still stand at the exact boundary and change just
 * after it; in overtime they change exactly on it.
 */
export function msUntilNextSecond(endsAt: number, now: number): number {
  const delta = endsAt - now;
  if (delta >= 0) return Math.floor(delta % 1000) + 1;
  const intoSecond = -delta % 1000;
  return Math.max(1, Math.ceil(1000 - intoSecond));
}

export interface TickerOptions {
  intervalMs?: number;
  now?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
  setRepeat?: (fn: () => void, ms: number) => unknown;
  clearRepeat?: (handle: unknown) => void;
}

/**
 * Calls `onTick(now)` every 100 ms and at every second boundary of the
 * countdown ending at `endsAt`, until the returned stop function is called.
 */
export function startCountdownTicker(endsAt: number, onTick: (now: number) => void, options: TickerOptions = {}): () => void {
  const now = options.now ?? (() => Date.now());
  const setTimer = options.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  const setRepeat = options.setRepeat ?? ((fn, ms) => setInterval(fn, ms));
  const clearRepeat = options.clearRepeat ?? ((h) => clearInterval(h as ReturnType<typeof setInterval>));

  let stopped = false;
  let boundary: unknown = null;

  const scheduleBoundary = () => {
    boundary = setTimer(() => {
      if (stopped) return;
      onTick(now());
      scheduleBoundary();
    }, msUntilNextSecond(endsAt, now()));
  };

  const repeat = setRepeat(() => {
    if (!stopped) onTick(now());
  }, options.intervalMs ?? REFRESH_INTERVAL_MS);
  scheduleBoundary();

  return () => {
    stopped = true;
    clearRepeat(repeat);
    if (boundary !== null) clearTimer(boundary);
  };
}
