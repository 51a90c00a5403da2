import { describe, expect, it } from 'vitest';
import { validateMessagePreset, validateWarningTimes } from './settingsValidation';

describe('validateWarningTimes', () => {
  it.each([
    [300, 180, null],
    [0, 180, 'Warning times must be greater than 00:00.'],
    [300, 0, 'Warning times must be greater than 00:00.'],
    [Number.NaN, 60, 'Warning times must be greater than 00:00.'],
    [120, 180, 'Blinking amber must start after amber — use a smaller time than the amber threshold.'],
    [120, 120, 'Blinking amber must start after amber — use a smaller time than the amber threshold.'],
  ])('amber %s, blinking %s → %s', (amber, blink, message) => {
    expect(validateWarningTimes(amber, blink)).toBe(message);
  });
});

describe('validateMessagePreset', () => {
  const presets = ['WRAP UP', '5 MINUTES'];
  it.each<[string, number | undefined, string | null]>([
    ['THANK YOU', undefined, null],
    ['   ', undefined, 'Message cannot be blank.'],
    ['x'.repeat(41), undefined, 'Keep messages short — 40 characters maximum.'],
    ['x'.repeat(40), undefined, null],
    ['  wrap up ', undefined, 'That preset already exists.'],
    ['wrap up', 0, null],
    ['5 minutes', 0, 'That preset already exists.'],
  ])('%j (editing %s) → %s', (text, index, message) => {
    expect(validateMessagePreset(text, presets, index)).toBe(message);
  });
});
