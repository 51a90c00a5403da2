import { describe, expect, it } from 'vitest';
import { formatTimerClock } from './timerClock';

describe('formatTimerClock', () => {
  it.each([
    [59.9, '00:59'],
    [3600, '1:00:00'],
    [-83.4, '-01:23'],
    [-0.5, '-00:00'],
    [0, '00:00'],
    [1200, '20:00'],
    [86_400, '24:00:00'],
    [36_125.7, '10:02:05'],
    [-3601, '-1:00:01'],
    [Number.NaN, '00:00'],
  ])('%s seconds shows %s', (seconds, text) => {
    expect(formatTimerClock(seconds)).toBe(text);
  });
});
