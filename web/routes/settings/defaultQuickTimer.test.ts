import { describe, expect, it } from 'vitest';
import { DEFAULT_QUICK_TIMER_TOO_LONG, readDefaultQuickTimer } from './TimerDefaultsSection';

describe('reading the default quick timer', () => {
  it.each<[string, number | null | { error: string }]>([
    ['20', 1200],
    ['0:30', 60],
    ['24:00:00', 86_400],
    ['24:00:01', { error: DEFAULT_QUICK_TIMER_TOO_LONG }],
    ['99:99:99', { error: DEFAULT_QUICK_TIMER_TOO_LONG }],
    ['1441', { error: DEFAULT_QUICK_TIMER_TOO_LONG }],
    ['0', null],
    ['soon', null],
  ])('%s gives %j', (text, expected) => {
    expect(readDefaultQuickTimer(text)).toEqual(expected);
  });

  it('names the limit', () => {
    expect(DEFAULT_QUICK_TIMER_TOO_LONG).toBe('The default quick timer can be at most 24:00:00 (24 hours).');
  });
});
