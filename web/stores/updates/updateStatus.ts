// When updates were last checked in this installation and what came of it,
// for the Software updates section of Settings.

import { createStore } from '../createStore';
import { readJson, writeJson } from '../storage';

export const UPDATE_STATUS_KEY = 'tavrelin.updates.last-check.v1';

export type CheckOutcome = 'latest' | 'available' | 'failed';

export interface UpdateStatus {
  checkedAt: number | null;
  outcome: CheckOutcome | null;
  /** The offered version when the outcome is "available". */
  version: string | null;
}

const EMPTY: UpdateStatus = { checkedAt: null, outcome: null, version: null };

function normalise(value: unknown): UpdateStatus {
  if (typeof value !== 'object' || value === null) return EMPTY;
  const v = value as Record<string, unknown>;
  const outcome = v.outcome === 'latest' || v.outcome === 'available' || v.outcome === 'failed' ? v.outcome : null;
  const checkedAt = typeof v.checkedAt === 'number' && Number.isFinite(v.checkedAt) && v.checkedAt > 0 ? v.checkedAt : null;
  if (outcome === null || checkedAt === null) return EMPTY;
  return { checkedAt, outcome, version: outcome === 'available' && typeof v.version === 'string' ? v.version.slice(0, 64) : null };
}

export const updateStatusStore = createStore<UpdateStatus>({
  load: () => normalise(readJson(UPDATE_STATUS_KEY)),
  start: (store) => {
    if (typeof window === 'undefined') return;
    window.addEventListener('storage', (event) => {
      if (event.key === UPDATE_STATUS_KEY) store.set(normalise(readJson(UPDATE_STATUS_KEY)));
    });
  },
});

export function recordCheck(outcome: CheckOutcome, version: string | null, now: number = Date.now()): void {
  const next: UpdateStatus = { checkedAt: now, outcome, version: outcome === 'available' ? version : null };
  writeJson(UPDATE_STATUS_KEY, next);
  updateStatusStore.set(next);
}
