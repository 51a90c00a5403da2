import { describe, expect, it } from 'vitest';
import { formatDurationClock, formatDurationSummary, formatMinutesLabel, parseDurationEntry } from './duration';
import {
  addDays,
  addSecondsToClock,
  dateTimeToInstant,
  formatClockTime,
  formatInstantClock,
  formatLongDate,
  isInPast,
  localDate,
  localTime,
  scheduledStart,
} from './programmeTime';
import { totalDuration } from '../stores/programmes/itemList';
import { newProgrammeStart, startTimeRefused } from './scheduleTime';

describe('programme durations', () => {
  it.each([
    [0, '0m'],
    [3570, '1h'],
    [7170, '2h'],
    [3900, '1h 5m'],
    [89, '1m'],
    [29, '0m'],
  ])('summary of %i s is %s', (seconds, text) => expect(formatDurationSummary(seconds)).toBe(text));

  it.each([
    [2700, '45 MIN'],
    [7200, '2 HR'],
    [4200, '1 HR 10 MIN'],
    [-3900, '1 HR 5 MIN'],
  ])('minutes label of %i s is %s', (seconds, text) => expect(formatMinutesLabel(seconds)).toBe(text));

  it.each([
    [0, '00:00'],
    [59.6, '01:00'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [-5, '00:00'],
  ])('duration clock of %d s is %s', (seconds, text) => expect(formatDurationClock(seconds)).toBe(text));

  it.each([
    ['20', 1200],
    [' 1 : 30 ', 90],
    ['1:30:00', 5400],
    ['5:75', 375],
    ['', null],
    ['1::30', null],
    ['1:123', null],
    ['1:2:3:4', null],
    ['-5', null],
    ['1.5', null],
  ])('entry %j reads as %j', (text, seconds) => expect(parseDurationEntry(text)).toBe(seconds));

  it('total ignores negative durations', () => {
    expect(totalDuration([{ durationSeconds: 300 }, { durationSeconds: -100 }, { durationSeconds: 60 }])).toBe(360);
  });
});

describe('schedule clock arithmetic', () => {
  it.each([
    ['23:30', 45 * 60, '00:15', 1],
    ['09:00', 0, '09:00', 0],
    ['9:05', 90, '09:07', 0], // 5 + 1.5 minutes rounds to 7
    ['00:00', 3 * 86400 + 60, '00:01', 3],
    ['12:00', 29, '12:00', 0],
  ])('%s + %i s is %s with %i day(s) carried', (start, seconds, time, days) => {
    expect(addSecondsToClock(start, seconds)).toEqual({ time, dayOffset: days });
  });

  it.each(['', '24:00', '7', 'ab:cd', '12:60'])('refuses start %j', (start) => expect(addSecondsToClock(start, 60)).toBeNull());

  it.each([
    ['2026-12-31', 1, '2027-01-01'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2026-03-01', -1, '2026-02-28'],
    ['not a date', 3, 'not a date'],
    ['2026-02-30', 1, '2026-02-30'],
  ])('%s plus %i days is %s', (date, n, out) => expect(addDays(date, n)).toBe(out));

  it.each([
    ['14:07', '24h', '14:07'],
    ['14:07', '12h', '2:07 PM'],
    ['00:05', '12h', '12:05 AM'],
    ['12:00', '12h', '12:00 PM'],
    ['9:30', '24h', '09:30'],
    ['', '12h', '—'],
    ['soon', '24h', 'soon'],
  ] as const)('clock time %j in %s shows %j', (value, format, text) => expect(formatClockTime(value, format)).toBe(text));

  it('instant display follows the same rule and shows a dash for none', () => {
    const at = new Date(2026, 11, 15, 18, 4, 59).getTime();
    expect(formatInstantClock(at, '12h')).toBe('6:04 PM');
    expect(formatInstantClock(null, '24h')).toBe('—');
  });

  it('long date is British English and empty for nonsense', () => {
    expect(formatLongDate('2026-12-15')).toMatch(/^Tuesday,? 15 December 2026$/);
    expect(formatLongDate('')).toBe('');
    expect(formatLongDate('2026-13-01')).toBe('');
  });

  it('instants, today and now are local', () => {
    const at = new Date(2026, 0, 2, 3, 4, 30);
    expect(localDate(at)).toBe('2026-01-02');
    expect(localTime(at)).toBe('03:04');
    expect(dateTimeToInstant('2026-01-02', '3:04')).toBe(new Date(2026, 0, 2, 3, 4).getTime());
    expect(dateTimeToInstant('2026-01-02', '')).toBeNull();
    expect(dateTimeToInstant('', '03:04')).toBeNull();
  });

  it('past test ignores the seconds of now', () => {
    const now = new Date(2026, 5, 1, 10, 15, 40).getTime();
    expect(isInPast('2026-06-01', '10:15', now)).toBe(false);
    expect(isInPast('2026-06-01', '10:14', now)).toBe(true);
    expect(isInPast('2026-05-31', '23:59', now)).toBe(true);
    expect(isInPast('2026-06-02', '00:00', now)).toBe(false);
  });

  it('scheduled start uses today when the date is empty and none without a start time', () => {
    const now = new Date(2026, 5, 1, 8, 0).getTime();
    expect(scheduledStart({ date: '', startTime: '09:30' }, now)).toBe(new Date(2026, 5, 1, 9, 30).getTime());
    expect(scheduledStart({ date: '2026-06-03', startTime: '09:30' }, now)).toBe(new Date(2026, 5, 3, 9, 30).getTime());
    expect(scheduledStart({ date: '2026-06-03', startTime: '' }, now)).toBeNull();
    expect(scheduledStart({ date: 'junk', startTime: '09:30' }, now)).toBeNull();
  });
});

describe('schedule of a new programme and the start-time check', () => {
  it.each([
    [[14, 7, 33], '2026-04-09', '14:30'],
    [[14, 5, 0], '2026-04-09', '14:15'],
    [[14, 5, 1], '2026-04-09', '14:30'],
    [[14, 50, 0], '2026-04-09', '15:00'],
    [[23, 52, 0], '2026-04-10', '00:15'],
  ])('created at %j starts on %s at %s', ([h, m, sec], date, startTime) => {
    expect(newProgrammeStart(new Date(2026, 3, 9, h, m, sec).getTime())).toEqual({ date, startTime });
  });

  const now = new Date(2026, 3, 9, 14, 40).getTime();
  const stored = { date: '2026-04-09', startTime: '14:30' };
  it.each([
    ['a rename of a programme whose start has passed', stored, false, false, false],
    ['a start moved to another time still in the past', { ...stored, startTime: '14:35' }, false, false, true],
    ['a date moved into the past', { ...stored, date: '2026-04-08', startTime: '15:00' }, false, false, true],
    ['a start moved into the future', { ...stored, startTime: '15:00' }, false, false, false],
    ['the live programme moved into the past', { ...stored, startTime: '14:35' }, false, true, false],
    ['a completed programme moved into the past', { ...stored, startTime: '14:35' }, true, false, false],
  ])('%s', (_label, form, completed, live, refused) => {
    expect(startTimeRefused(form, stored, { completed, live }, now)).toBe(refused);
  });
});
