import { describe, expect, it } from 'vitest';
import { formatPdfDuration, formatPdfOutcome, formatScreenDuration } from './reportDurations';

describe('duration on screen', () => {
  it.each([
    [3585, '60m'],
    [45, '1m'],
    [20, '0m'],
    [-20, '0m'],
    [3600, '1h'],
    [3900, '1h 5m'],
    [7170, '2h'],
    [-600, '\u221210m'],
    [-5400, '\u22121h 30m'],
    [Number.NaN, '0m'],
  ])('%d s reads %s', (seconds, text) => {
    expect(formatScreenDuration(seconds)).toBe(text);
  });
});

describe('duration and outcome in the PDF', () => {
  it.each([
    [3585, '59m 45s'],
    [7200, '2h 0m'],
    [-90, '-1m 30s'],
    [600, '10m'],
    [45, '45s'],
    [0, '0s'],
    [3725, '1h 2m'],
  ])('%d s reads %s', (seconds, text) => {
    expect(formatPdfDuration(seconds)).toBe(text);
  });

  it.each([
    [0, 'On plan'],
    [0.4, 'On plan'],
    [90, '1m 30s over'],
    [-90, '1m 30s under'],
    [-7200, '2h 0m under'],
  ])('outcome of %d s is %s', (seconds, text) => {
    expect(formatPdfOutcome(seconds)).toBe(text);
  });
});
