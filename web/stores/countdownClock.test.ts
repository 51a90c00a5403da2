import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatTimerClock } from '../formats/timerClock';
import { msUntilNextSecond, startCountdownTicker } from './countdownClock';

describe('msUntilNextSecond', () => {
  it.each([
    // endsAt, now, delay
    [10_000, 0, 1],
    [10_000, 1, 1000],
    [10_000, 250, 751],
    [10_000, 9_999, 2],
    [10_000, 10_000, 1],
    [10_000, 10_400, 600],
    [10_000, 11_000, 1000],
    [10_000, 10_999, 1],
    [10_000.4, 0, 1],
  ])('ends %s, now %s → %s ms', (endsAt, now, delay) => {
    expect(msUntilNextSecond(endsAt, now)).toBe(delay);
  });

  it('lands on the first instant that shows the next second', () => {
    const endsAt = 123_456_789;
    for (const now of [endsAt - 65_432, endsAt - 1_000, endsAt - 1, endsAt, endsAt + 1, endsAt + 777]) {
      const at = now + msUntilNextSecond(endsAt, now);
      const shown = formatTimerClock((endsAt - now) / 1000);
      expect(formatTimerClock((endsAt - at) / 1000)).not.toBe(shown);
      expect(formatTimerClock((endsAt - (at - 1)) / 1000) === shown || at - 1 === now).toBe(true);
    }
  });
});

describe('startCountdownTicker', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('flips every second on time over hours, besides the 100 ms refresh', () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000_000_250);
    const endsAt = 1_000_000_000_000 + 3 * 3600_000;
    const ticks: number[] = [];
    const stop = startCountdownTicker(endsAt, (now) => ticks.push(now));
    vi.advanceTimersByTime(3 * 3600_000);
    stop();
    const late: number[] = [];
    const shown = new Set<string>();
    let last = '';
    for (const t of ticks) {
      const text = formatTimerClock((endsAt - t) / 1000);
      if (text !== last) {
        shown.add(text);
        late.push((((t - endsAt) % 1000) + 1000) % 1000);
        last = text;
      }
    }
    expect(Math.max(...late.slice(1))).toBeLessThanOrEqual(1);
    expect(shown.size).toBeGreaterThan(3 * 3600 - 2);
    const count = ticks.length;
    vi.advanceTimersByTime(5000);
    expect(ticks.length).toBe(count);
  });
});
