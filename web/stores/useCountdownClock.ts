// React binding of the countdown scheduler: re-renders every 100 ms and at
// each second boundary while a countdown runs, and otherwise only when the
// inputs change. The instant is read at render time, so a render never shows
// a value older than the moment it was drawn.

import { useEffect, useReducer } from 'react';
import { startCountdownTicker } from './countdownClock';

/** The instant to evaluate a countdown at; keeps re-rendering while `endsAt` is set. */
export function useCountdownNow(endsAt: number | null): number {
  const [, rerender] = useReducer((n: number) => (n + 1) % 1_000_000, 0);
  useEffect(() => {
    if (endsAt === null) return undefined;
    return startCountdownTicker(endsAt, rerender);
  }, [endsAt]);
  return Date.now();
}
