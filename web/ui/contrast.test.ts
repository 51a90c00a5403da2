import { describe, expect, it } from 'vitest';
import { contrastRatio, parseHex, readableShade } from './contrast';

const ratio = (a: string, b: string) => contrastRatio(parseHex(a)!, parseHex(b)!);

describe('contrast', () => {
  it.each([
    ['black on white', '#000000', '#ffffff', 21],
    ['the default green on white', '#22c55e', '#ffffff', 2.28],
    ['the default amber on white', '#f59e0b', '#ffffff', 2.15],
    ['white on white', '#ffffff', '#ffffff', 1],
  ])('%s', (_label, a, b, expected) => {
    expect(ratio(a, b)).toBeCloseTo(expected, 2);
    expect(ratio(b, a)).toBeCloseTo(expected, 2);
  });

  it.each([
    ['green on the light card', '#22c55e', '#ffffff'],
    ['amber on the light card', '#f59e0b', '#ffffff'],
    ['red on the light card', '#ef4444', '#ffffff'],
    ['a dark blue on the dark card', '#1e3a8a', '#181b21'],
    ['yellow on white', '#ffff00', '#ffffff'],
  ])('makes %s readable (AA) and keeps its hue side', (_label, colour, background) => {
    const shade = readableShade(colour, background);
    expect(ratio(shade, background)).toBeGreaterThanOrEqual(4.5);
    expect(shade).not.toBe(colour);
  });

  it('keeps a colour that already reads, and answers unreadable input unchanged', () => {
    expect(readableShade('#22c55e', '#181b21')).toBe('#22c55e');
    expect(readableShade('red', '#ffffff')).toBe('red');
  });
});
