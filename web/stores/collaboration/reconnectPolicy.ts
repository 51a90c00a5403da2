// When the room bridge tries again after its socket failed, and what status
// it reports: the first retry after 1 s, doubling up to 10 s, back to 1 s
// after a successful open; "unavailable" once the outage has lasted 75 s,
// counted from the first failure after the last successful open.

import type { RoomStatus } from './currentRoom';

export const FIRST_RETRY_MS = 1_000;
export const LONGEST_RETRY_MS = 10_000;
export const UNAVAILABLE_AFTER_MS = 75_000;

export interface RetryPlan {
  status: Exclude<RoomStatus, 'connected'>;
  waitMs: number;
}

export interface ReconnectPolicy {
  opened(): void;
  failed(now: number): RetryPlan;
}

export function createReconnectPolicy(): ReconnectPolicy {
  let nextWait = FIRST_RETRY_MS;
  let outageSince: number | null = null;
  return {
    opened() {
      nextWait = FIRST_RETRY_MS;
      outageSince = null;
    },
    failed(now) {
      outageSince ??= now;
      const waitMs = nextWait;
      nextWait = Math.min(nextWait * 2, LONGEST_RETRY_MS);
      return { status: now - outageSince >= UNAVAILABLE_AFTER_MS ? 'unavailable' : 'reconnecting', waitMs };
    },
  };
}
