import { describe, expect, it } from 'vitest';
import { formatDurationClock, formatDurationSummary, formatMinutesLabel, parseDurationEntry } from './duration';

describe('parseDurationEntry', () => {
  it.each([
    ['20', 1200],
    [' 2 0 ', 1200],
    ['0', 0],
    ['120', 7200],
    ['5:30', 330],
    ['5:75', 375],
    ['0:45', 45],
    ['1:02:03', 3723],
    ['01:00:00', 3600],
    ['1 : 30', 90],
  ])('reads %j as %i seconds', (text, seconds) => {
    expect(parseDurationEntry(text)).toBe(seconds);
  });

  it.each(['', '   ', 'abc', '5:', ':30', '1:2:3:4', '123:00', '5:300', '1.5', '-5', '5m', '1:-2'])('refuses %j', (text) => {
    expect(parseDurationEntry(text)).toBeNull();
  });
});

describe('duration formats', () => {
  it.each([
    [0, '00:00', '0m', '0 MIN'],
    [59.6, '01:00', '1m', '1 MIN'],
    [330, '05:30', '6m', '6 MIN'],
    [3599, '59:59', '1h', '1 HR'],
    [3600, '1:00:00', '1h', '1 HR'],
    [3900, '1:05:00', '1h 5m', '1 HR 5 MIN'],
    [36000 + 61, '10:01:01', '10h 1m', '10 HR 1 MIN'],
  ])('%i seconds → %s / %s / %s', (seconds, clock, summary, label) => {
    expect(formatDurationClock(seconds)).toBe(clock);
    expect(formatDurationSummary(seconds)).toBe(summary);
    expect(formatMinutesLabel(seconds)).toBe(label);
  });

  it('clamps negative and non-finite values on the clock, and labels the absolute value', () => {
    expect(formatDurationClock(-30)).toBe('00:00');
    expect(formatDurationClock(Number.NaN)).toBe('00:00');
    expect(formatMinutesLabel(-3900)).toBe('1 HR 5 MIN');
  });
});
