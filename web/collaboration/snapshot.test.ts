import { describe, expect, it } from 'vitest';
import type { LiveSession } from '../stores/live/liveModel';
import type { TimerState } from '../stores/timerRules';
import { message, timingRequest } from '../stores/collaboration/testFixtures';
import { buildSnapshot } from './snapshot';
import type { SnapshotQuiz } from './protocol';

const NOW = 1_700_000_100_000;

const timer = (patch: Partial<TimerState> = {}): TimerState => ({
  sessionId: 'sc-1',
  revision: 7,
  updatedAt: NOW - 5_000,
  originalDuration: 600,
  storedRemaining: 600,
  endsAt: null,
  startedAt: null,
  pausedAt: null,
  live: false,
  message: '',
  displayMode: 'timer',
  warningMode: 'default',
  customAmberAt: null,
  customBlinkAt: null,
  ...patch,
}) as TimerState;

const item = (id: string, title: string, status: LiveSession['items'][number]['status'], adjustedDuration: number) => ({
  id,
  programmeItemId: `itm-${id}`,
  title,
  plannedDuration: 300,
  adjustedDuration,
  pacePolicy: 'flexible' as const,
  actualStart: null,
  actualEnd: null,
  actualDuration: null,
  status,
});

const LIVE: LiveSession = {
  id: 'ls-1',
  programmeId: 'prg-1',
  programmeName: 'Sunday service',
  scheduledStart: null,
  actualStart: NOW - 60_000,
  actualEnd: null,
  currentItemId: 'lsi-2',
  status: 'live',
  updatedAt: NOW - 1_000,
  items: [item('lsi-1', 'Worship', 'completed', 900), item('lsi-2', 'Notices', 'current', 420), item('lsi-3', 'Sermon', 'upcoming', 1_800)],
};

describe('buildSnapshot', () => {
  it('a running timer in a live programme, from the bridge', () => {
    const snapshot = buildSnapshot({
      sessionId: 'room-1',
      now: NOW,
      timer: timer({ endsAt: NOW + 90_000, startedAt: NOW - 30_000 }),
      live: LIVE,
      quiz: null,
      variant: 'bridge',
      pendingRequest: timingRequest('t'),
      recentMessages: [message('m')],
    });
    expect(snapshot).toEqual({
      sessionId: 'room-1',
      roomName: 'Tavrelin timer',
      hostNowMs: NOW,
      revision: 7,
      timer: {
        programmeId: 'prg-1',
        programmeItemId: 'lsi-2',
        programmeItemTitle: 'Notices',
        hostNowMs: NOW,
        startedAtMs: NOW - 30_000,
        pausedAtMs: null,
        endsAtMs: NOW + 90_000,
        durationMs: 600_000,
        remainingMs: 90_000,
        adjustmentMs: 0,
        running: true,
        projectedFinishMs: NOW + 90_000,
        revision: 7,
      },
      programme: {
        id: 'prg-1',
        name: 'Sunday service',
        currentItemId: 'lsi-2',
        items: [
          { id: 'lsi-1', title: 'Worship', durationSeconds: 900, status: 'completed' },
          { id: 'lsi-2', title: 'Notices', durationSeconds: 420, status: 'current' },
          { id: 'lsi-3', title: 'Sermon', durationSeconds: 1_800, status: 'upcoming' },
        ],
      },
      devices: [],
      pendingRequests: [],
      recentMessages: [message('m')],
    });
  });

  it.each([
    ['bridge', 'Tavrelin timer'],
    ['screen', 'Quick Timer'],
  ] as const)('a paused quick timer from the %s is named "%s" and has no programme', (variant, name) => {
    const snapshot = buildSnapshot({
      sessionId: 'room-1',
      now: NOW,
      timer: timer({ storedRemaining: 42.5, pausedAt: NOW - 1_000, startedAt: NOW - 10_000 }),
      live: null,
      quiz: null,
      variant,
      pendingRequest: timingRequest('t'),
      recentMessages: [],
    });
    expect(snapshot.roomName).toBe(name);
    expect(snapshot.timer).toMatchObject({ programmeId: null, programmeItemId: null, programmeItemTitle: name, remainingMs: 42_500, running: false, endsAtMs: null });
    expect('programme' in snapshot).toBe(false);
    expect('quiz' in snapshot).toBe(false);
    expect(snapshot.pendingRequests.map((r) => r.id)).toEqual(variant === 'screen' ? ['t'] : []);
  });

  it('the screen names the room after the live programme and carries the quiz section when there is one', () => {
    const quiz = { name: 'Bible quiz', phase: 'question' } as SnapshotQuiz;
    const snapshot = buildSnapshot({ sessionId: 'r', now: NOW, timer: timer(), live: { ...LIVE, currentItemId: null }, quiz, variant: 'screen', recentMessages: [] });
    expect(snapshot.roomName).toBe('Sunday service');
    expect(snapshot.timer.programmeItemTitle).toBe('Quick Timer');
    expect(snapshot.quiz).toBe(quiz);
  });
});
