import { describe, expect, it } from 'vitest';
import type { LiveItem, LiveSession } from './liveModel';
import { applyRecoveryChanges, computeRecoveryPlan } from './paceRecovery';

const item = (id: string, seconds: number, pacePolicy: LiveItem['pacePolicy'], status: LiveItem['status'] = 'upcoming'): LiveItem => ({
  id, programmeItemId: id, title: id, plannedDuration: seconds, adjustedDuration: seconds, pacePolicy,
  actualStart: null, actualEnd: null, actualDuration: null, status,
});

const session = (items: LiveItem[]): LiveSession => ({
  id: 'ls', programmeId: 'p', programmeName: 'P', scheduledStart: null, actualStart: 0, actualEnd: null,
  currentItemId: null, status: 'live', updatedAt: 0, items,
});

describe('recovery plan', () => {
  it('600 s from flexible 1200, protected 1800 and optional 300: shorten then skip', () => {
    const plan = computeRecoveryPlan(session([item('f', 1200, 'flexible'), item('p', 1800, 'protected'), item('o', 300, 'optional')]), 600);
    expect(plan).toEqual({
      requestedSeconds: 600,
      recoveredSeconds: 600,
      remainingDelaySeconds: 0,
      changes: [
        { itemId: 'f', title: 'f', fromSeconds: 1200, toSeconds: 900, action: 'shorten' },
        { itemId: 'o', title: 'o', fromSeconds: 300, toSeconds: 0, action: 'skip' },
      ],
    });
  });

  it.each([
    [200, 50],
    [80, 20],
    [60, 0],
    [30, 0],
  ])('a flexible item of %s s gives at most %s s', (allocation, most) => {
    const plan = computeRecoveryPlan(session([item('f', allocation, 'flexible')]), 1000);
    expect(plan.recoveredSeconds).toBe(most);
    expect(plan.changes).toHaveLength(most > 0 ? 1 : 0);
  });

  it('takes from items only while something is left, partially shortening an optional item', () => {
    const plan = computeRecoveryPlan(session([item('o1', 300, 'optional'), item('o2', 300, 'optional')]), 100.2);
    expect(plan.requestedSeconds).toBe(101);
    expect(plan.changes).toEqual([{ itemId: 'o1', title: 'o1', fromSeconds: 300, toSeconds: 199, action: 'shorten' }]);
  });

  it('never touches protected, current or finished items', () => {
    const plan = computeRecoveryPlan(
      session([item('c', 1200, 'flexible', 'current'), item('done', 1200, 'optional', 'completed'), item('p', 1800, 'protected')]),
      300,
    );
    expect(plan).toEqual({ requestedSeconds: 300, recoveredSeconds: 0, remainingDelaySeconds: 300, changes: [] });
  });
});

describe('applying a plan', () => {
  const s = session([item('f', 1200, 'flexible'), item('o', 300, 'optional'), item('p', 600, 'protected')]);
  const plan = computeRecoveryPlan(s, 600);

  it('sets the allocations and skips items that lose everything', () => {
    const next = applyRecoveryChanges(s, plan.changes)!;
    expect(next.items.map((i) => [i.adjustedDuration, i.status])).toEqual([[900, 'upcoming'], [0, 'skipped'], [600, 'upcoming']]);
  });

  it.each([
    ['an item has become current', { ...s, items: [{ ...s.items[0], status: 'current' as const }, ...s.items.slice(1)] }, plan.changes],
    ['an unknown item', s, [...plan.changes, { itemId: 'x', title: 'x', fromSeconds: 1, toSeconds: 0, action: 'skip' as const }]],
    ['a protected item', s, [{ itemId: 'p', title: 'p', fromSeconds: 600, toSeconds: 500, action: 'shorten' as const }]],
    ['a longer allocation', s, [{ itemId: 'f', title: 'f', fromSeconds: 1200, toSeconds: 1300, action: 'shorten' as const }]],
    ['a negative allocation', s, [{ itemId: 'f', title: 'f', fromSeconds: 1200, toSeconds: -1, action: 'shorten' as const }]],
    ['no changes', s, []],
  ])('refuses the whole plan when %s', (_label, target, changes) => {
    expect(applyRecoveryChanges(target, changes)).toBeNull();
  });
});
