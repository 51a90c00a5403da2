import { describe, expect, it } from 'vitest';
import { ANNOUNCEMENTS, timerAnnouncement, type AnnounceView } from './timerAnnouncements';

const running = (remaining: number): AnnounceView => ({ live: true, counting: true, remaining });
const paused = (remaining: number): AnnounceView => ({ live: true, counting: false, remaining });
const idle: AnnounceView = { live: false, counting: false, remaining: 300 };

describe('timer announcements', () => {
  it.each<[string, AnnounceView | null, AnnounceView, string | null]>([
    ['crossing one minute', running(60.4), running(59.6), ANNOUNCEMENTS.oneMinute],
    ['landing exactly on one minute', running(61), running(60), ANNOUNCEMENTS.oneMinute],
    ['each second before it: silence', running(75), running(74), null],
    ['each second after it: silence', running(45), running(44), null],
    ['reaching zero', running(0.3), running(-0.7), ANNOUNCEMENTS.timeUp],
    ['a cut straight past zero says time is up, not a minute left', running(300), running(-300), ANNOUNCEMENTS.timeUp],
    ['counting on in overtime: silence', running(-5), running(-6), null],
    ['pausing', running(200), paused(200), ANNOUNCEMENTS.paused],
    ['pausing in overtime', running(-20), paused(-20), ANNOUNCEMENTS.paused],
    ['resuming', paused(200), running(200), ANNOUNCEMENTS.resumed],
    ['adding time while paused: silence', paused(30), paused(90), null],
    ['the first look after opening: silence', null, running(59), null],
    ['starting a timer: silence', idle, running(300), null],
    ['ending a timer: silence', running(30), idle, null],
  ])('%s', (_label, previous, next, expected) => {
    expect(timerAnnouncement(previous, next)).toBe(expected);
  });
});
