import { describe, expect, it } from 'vitest';
import type { LiveItem, LiveSession } from '../stores/live/liveModel';
import { defaultOutput } from '../stores/outputsModel';
import { DEFAULT_TIMER_STATE, type TimerState } from '../stores/timerRules';
import { nextSettledChange, programmeState, settledState, stampState } from './controlState';

const NOW = 1_800_000_000_000;
const timer = (fields: Partial<TimerState>): TimerState => ({ ...DEFAULT_TIMER_STATE, ...fields });

function item(id: string, status: LiveItem['status'], adjusted = 300): LiveItem {
  return { id, programmeItemId: `p-${id}`, title: `Item ${id}`, plannedDuration: 300, adjustedDuration: adjusted, pacePolicy: 'flexible', actualStart: null, actualEnd: null, actualDuration: null, status };
}

function session(currentItemId: string | null, items: LiveItem[], status: LiveSession['status'] = 'live'): LiveSession {
  return { id: 'ls-1', programmeId: 'prg-1', programmeName: 'Sunday service', scheduledStart: null, actualStart: NOW, actualEnd: null, currentItemId, status, updatedAt: NOW, items };
}

describe('control state', () => {
  it.each([
    ['idle', timer({}), 'idle', false, 1_200_000],
    ['running', timer({ live: true, endsAt: NOW + 90_500 }), 'running', false, 90_500],
    ['paused', timer({ live: true, storedRemaining: 42.4 }), 'paused', false, 42_400],
    ['counting into overtime', timer({ live: true, endsAt: NOW - 5000 }), 'finished', true, -5000],
    ['paused in overtime', timer({ live: true, storedRemaining: -5 }), 'finished', true, -5000],
  ])('a timer %s reads as %s', (_name, t, phase, overtime, remainingMs) => {
    const state = stampState(settledState(t, null, [defaultOutput()], NOW), 3, NOW);
    expect(state.timer).toMatchObject({ phase, overtime, remainingMs });
    expect(state.timer.durationMs).toBe(t.originalDuration * 1000);
    expect(state).toMatchObject({ revision: 3, sentAt: NOW });
  });

  it('gives the remaining time of the moment it is sent, not of the moment it settled', () => {
    const settled = settledState(timer({ live: true, endsAt: NOW + 60_000 }), null, [], NOW);
    expect(stampState(settled, 1, NOW + 15_250).timer).toMatchObject({ remainingMs: 44_750, clock: '00:44', endsAt: NOW + 60_000 });
  });

  it('names the item "Start first item" would begin before the start, then the current and next upcoming items', () => {
    const before = programmeState(session(null, [item('a', 'upcoming'), item('b', 'upcoming')]));
    expect(before).toMatchObject({ started: false, position: 0, count: 2, current: null, next: { id: 'a', title: 'Item a', durationSeconds: 300 } });

    const during = programmeState(session('b', [item('a', 'completed'), item('b', 'current', 420), item('c', 'skipped'), item('d', 'upcoming')]));
    expect(during).toMatchObject({ started: true, position: 2, count: 4, current: { id: 'b', durationSeconds: 420 }, next: { id: 'd' } });

    const last = programmeState(session('b', [item('a', 'completed'), item('b', 'current')]));
    expect(last?.next).toBeNull();
    expect(programmeState(session(null, [item('a', 'completed')], 'completed'))).toBeNull();
  });

  it('reports blackout only when every output is black, and the message with its mode', () => {
    const stage = { ...defaultOutput(), blackout: true };
    const foyer = { ...defaultOutput('output-foyer'), name: 'Foyer', blackout: false };
    const t = timer({ live: true, endsAt: NOW + 1000, message: 'Wrap up', displayMode: 'message' });
    expect(settledState(t, null, [stage, foyer], NOW)).toMatchObject({ blackout: false, message: { text: 'Wrap up', visible: true, fullScreen: true } });
    expect(settledState(t, null, [stage, { ...foyer, blackout: true }], NOW).blackout).toBe(true);
    expect(settledState(timer({}), null, [stage], NOW).message).toEqual({ text: '', visible: false, fullScreen: false });
  });

  it('stays small with a huge message, long names and many outputs', () => {
    const outputs = Array.from({ length: 500 }, (_, i) => ({ ...defaultOutput(`output-${i}`), name: 'N'.repeat(60) }));
    const huge = session('a', Array.from({ length: 400 }, (_, i) => ({ ...item(String(i), i === 0 ? 'current' : 'upcoming'), title: 'T'.repeat(5000) })));
    const state = stampState(settledState(timer({ live: true, endsAt: NOW + 1, message: 'm'.repeat(100_000) }), { ...huge, programmeName: 'P'.repeat(10_000) }, outputs, NOW), 1, NOW);
    expect(new TextEncoder().encode(JSON.stringify(state)).length).toBeLessThan(16 * 1024);
  });

  it('expects a change by itself only at the zero crossing of a counting timer', () => {
    expect(nextSettledChange(settledState(timer({ live: true, endsAt: NOW + 30_000 }), null, [], NOW), NOW)).toBe(NOW + 30_000);
    expect(nextSettledChange(settledState(timer({ live: true, endsAt: NOW - 1 }), null, [], NOW), NOW)).toBeNull();
    expect(nextSettledChange(settledState(timer({ live: true, storedRemaining: 30 }), null, [], NOW), NOW)).toBeNull();
  });
});
