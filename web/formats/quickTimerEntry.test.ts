import { describe, expect, it } from 'vitest';
import { clampQuickTimerSeconds, parseQuickTimerEntry } from './quickTimerEntry';

describe('quick timer entry', () => {
  it.each<[string, number | null]>([
    ['5', 300],
    [' 12:30 ', 750],
    ['5:75', 375],
    ['0', 0],
    ['999:59', 59_999],
    ['1500', null],
    ['1234', null],
    ['5:', null],
    [':30', null],
    ['5:123', null],
    ['1:02:03', null],
    ['5 min', null],
    ['-5', null],
    ['', null],
  ])('%j → %s', (text, seconds) => {
    expect(parseQuickTimerEntry(text)).toBe(seconds);
  });

  it.each([
    [0, 60],
    [59.4, 60],
    [60, 60],
    [1500 * 60, 86_400],
    [5025.6, 5026],
    [Number.NaN, 60],
  ])('clamps %s to %s', (input, seconds) => {
    expect(clampQuickTimerSeconds(input)).toBe(seconds);
  });

  it('the field takes at most three digits of minutes; longer entries are clamped to 24 hours by the page', () => {
    expect(parseQuickTimerEntry('150')).toBe(9000);
    expect(clampQuickTimerSeconds(parseQuickTimerEntry('999')!)).toBe(59_940);
  });
});
