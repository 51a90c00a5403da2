import { describe, expect, it } from 'vitest';
import { fitScale } from './fitScale';

describe('fitting a line to its box', () => {
  it.each([
    // label, available, drawn at current scale, current scale, expected scale
    ['a line that fits stays full size', 1000, 600, 1, 1],
    ['the clipped "1:00:27" of 1,338 px in 1,178 px shrinks to fit', 1178, 1338, 1, (1178 - 1) / 1338],
    ['a shrunk line grows back when its box widens', 1600, 880, 0.66, 1],
    ['a shrunk line follows a narrower box', 500, 880, 0.66, (499 / 880) * 0.66],
    ['a change within the tolerance is ignored', 800, 797.5, 0.5, 0.5],
  ])('%s', (_label, available, drawn, current, expected) => {
    const scale = fitScale(available, drawn, current);
    expect(scale).toBeCloseTo(expected, 6);
    // Drawn at the answered scale, the line never overflows.
    expect((drawn / current) * scale).toBeLessThanOrEqual(available);
  });

  it.each([
    ['no box yet', 0, 500, 0.8, 0.8],
    ['nothing drawn', 500, 0, 0.8, 0.8],
    ['a broken measurement', Number.NaN, 500, 1, 1],
  ])('keeps the scale when it cannot measure: %s', (_label, available, drawn, current, expected) => {
    expect(fitScale(available, drawn, current)).toBe(expected);
  });
});
