import { describe, expect, it } from 'vitest';
import type { LiveItem, LiveSession } from './liveModel';
import { finishVariance, projectBeforeStart, projectedDelay, projectSession, varianceLabel } from './liveRules';

const item = (id: string, planned: number, status: LiveItem['status'], adjusted = planned): LiveItem => ({
  id, programmeItemId: id, title: id, plannedDuration: planned, adjustedDuration: adjusted, pacePolicy: 'flexible',
  actualStart: null, actualEnd: null, actualDuration: null, status,
});

const session = (items: LiveItem[], over: Partial<LiveSession> = {}): LiveSession => ({
  id: 'ls', programmeId: 'p', programmeName: 'P', scheduledStart: 0, actualStart: 0, actualEnd: null,
  currentItemId: items.find((i) => i.status === 'current')?.id ?? null, status: 'live', updatedAt: 0, items, ...over,
});

describe('variance label', () => {
  it.each([
    [0, 'ON TIME', 'ontime'],
    [29, 'ON TIME', 'ontime'],
    [30, '1 MIN BEHIND', 'behind'],
    [-30, 'ON TIME', 'ontime'],
    [-31, '1 MIN AHEAD', 'ahead'],
    [-90, '1 MIN AHEAD', 'ahead'],
    [3_900, '1 HR 5 MIN BEHIND', 'behind'],
    [-7_200, '2 HR AHEAD', 'ahead'],
  ])('%s s reads %s', (seconds, text, tone) => {
    expect(varianceLabel(seconds)).toEqual({ text, tone });
  });
});

describe('projection', () => {
  // Scheduled at 0: items of 600, 300 (skipped), 600 (current), 900 (upcoming, allocated 800).
  const s = session([item('a', 600, 'completed'), item('b', 300, 'skipped'), item('c', 600, 'current'), item('d', 900, 'upcoming', 800)]);

  it('counts planned time of the items run before the current one, the elapsed part of it and the allocations still to run', () => {
    const p = projectSession(s, 1_500_000, 200, 400);
    // planned elapsed 600 + 200 = 800; 1500 s since the start → 700 s behind
    expect(p.varianceSeconds).toBe(700);
    expect(p.projectedFinish).toBe(1_500_000 + 400_000 + 800_000);
    expect(p.plannedFinish).toBe(2_400_000);
    expect(projectedDelay(p)).toBe(300);
  });

  it('clamps elapsed to the plan and ignores overtime in the remaining time', () => {
    const p = projectSession(s, 2_000_000, 900, -300);
    expect(p.varianceSeconds).toBe(2_000 - 1_200);
    expect(p.projectedFinish).toBe(2_000_000 + 800_000);
  });

  it('without a schedule measures from the actual start and the delay is the variance', () => {
    const p = projectSession(session(s.items, { scheduledStart: null, actualStart: 100_000 }), 1_000_000, 200, 400);
    expect(p.plannedFinish).toBeNull();
    expect(p.varianceSeconds).toBe(900 - 800);
    expect(projectedDelay(p)).toBe(100);
  });

  it('one answer to "are we late?": an item started early but given 10 more minutes is ahead at the item and late at the finish', () => {
    // Scheduled at 0; the first item (plan 600, now allocated 1200) began 4 minutes early and has run 300 s.
    const extended = session([item('a', 600, 'current', 1200), item('b', 600, 'upcoming')]);
    const p = projectSession(extended, 60_000, 300, 900);
    expect(varianceLabel(p.varianceSeconds).text).toBe('4 MIN AHEAD');
    expect(finishVariance(p)).toBe(360);
    expect(varianceLabel(finishVariance(p))).toEqual({ text: '6 MIN BEHIND', tone: 'behind' });
    expect(projectedDelay(p)).toBe(360);
    // Finishing early reads ahead, and is no delay.
    const early = projectSession(extended, 60_000, 300, 0);
    expect(varianceLabel(finishVariance(early)).text).toBe('9 MIN AHEAD');
    expect(projectedDelay(early)).toBe(0);
  });

  it('a finished session projects its actual end; before the start the plan from the schedule', () => {
    expect(projectSession(session(s.items, { actualEnd: 42 }), 9_000_000, 0, 0).projectedFinish).toBe(42);
    expect(projectBeforeStart(session(s.items, { scheduledStart: null }), 5_000)).toEqual({ varianceSeconds: 0, projectedFinish: 5_000 + 2_400_000, plannedFinish: null });
  });
});
