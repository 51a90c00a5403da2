// Pace recovery: a plan that takes time only from upcoming flexible items
// (at most a quarter each, never below one minute) and then from optional
// items (shortened or skipped), and the all-or-nothing check and effect of
// approving it. Protected items and the running item are never touched.

import type { LiveSession } from './liveModel';

export interface RecoveryChange {
  itemId: string;
  title: string;
  fromSeconds: number;
  toSeconds: number;
  action: 'shorten' | 'skip';
}

export interface RecoveryPlan {
  requestedSeconds: number;
  recoveredSeconds: number;
  remainingDelaySeconds: number;
  changes: RecoveryChange[];
}

export function computeRecoveryPlan(session: LiveSession, seconds: number): RecoveryPlan {
  const requested = Number.isFinite(seconds) ? Math.max(0, Math.ceil(seconds)) : 0;
  let left = requested;
  const changes: RecoveryChange[] = [];
  const candidates = session.items.filter((item) => item.status === 'upcoming');
  for (const item of candidates) {
    if (left <= 0) break;
    if (item.pacePolicy !== 'flexible') continue;
    const allocation = item.adjustedDuration;
    const most = Math.max(0, Math.min(Math.floor(allocation * 0.25), allocation - 60));
    const take = Math.min(most, left);
    if (take > 0) {
      changes.push({ itemId: item.id, title: item.title, fromSeconds: allocation, toSeconds: allocation - take, action: 'shorten' });
      left -= take;
    }
  }
  for (const item of candidates) {
    if (left <= 0) break;
    if (item.pacePolicy !== 'optional') continue;
    const allocation = item.adjustedDuration;
    const take = Math.min(left, allocation);
    if (take > 0) {
      changes.push({ itemId: item.id, title: item.title, fromSeconds: allocation, toSeconds: allocation - take, action: take === allocation ? 'skip' : 'shorten' });
      left -= take;
    }
  }
  const recovered = requested - left;
  return { requestedSeconds: requested, recoveredSeconds: recovered, remainingDelaySeconds: requested - recovered, changes };
}

/** Seconds a list of changes takes out of the allocations. */
export function recoveredByChanges(changes: readonly RecoveryChange[]): number {
  return changes.reduce((sum, change) => sum + Math.max(0, change.fromSeconds - change.toSeconds), 0);
}

/**
 * The session with every change applied, or null when any change is out of
 * date or not allowed (nothing is applied then).
 */
export function applyRecoveryChanges(session: LiveSession, changes: readonly RecoveryChange[]): LiveSession | null {
  if (session.status !== 'live' || changes.length === 0) return null;
  const byId = new Map(session.items.map((item) => [item.id, item]));
  for (const change of changes) {
    const item = byId.get(change.itemId);
    if (!item || item.status !== 'upcoming' || item.pacePolicy === 'protected') return null;
    if (!Number.isFinite(change.toSeconds) || change.toSeconds < 0 || change.toSeconds > item.adjustedDuration) return null;
  }
  const changed = new Map(changes.map((change) => [change.itemId, change]));
  return {
    ...session,
    items: session.items.map((item) => {
      const change = changed.get(item.id);
      if (!change) return item;
      const skipped = change.action === 'skip' && change.toSeconds === 0;
      return { ...item, adjustedDuration: change.toSeconds, status: skipped ? 'skipped' : item.status };
    }),
  };
}
