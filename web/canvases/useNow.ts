// A clock for screens: the current instant, refreshed every `intervalMs`
// while `active`. With `alignToSecond` the refresh lands just after each
// whole second, so a clock of the day changes its seconds on time.

import { useEffect, useReducer } from 'react';

export function useNow(intervalMs: number, active = true, alignToSecond = false): number {
  const [, rerender] = useReducer((n: number) => (n + 1) % 1_000_000, 0);
  useEffect(() => {
    if (!active) return undefined;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let stopped = false;
    const next = () => {
      if (stopped) return;
      const delay = alignToSecond ? 1000 - (Date.now() % 1000) + 5 : intervalMs;
      timer = setTimeout(() => {
        rerender();
        next();
      }, delay);
    };
    next();
    return () => {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
    };
  }, [intervalMs, active, alignToSecond]);
  return Date.now();
}
