// A store whose whole state is the same in every window: a createStore
// snapshot joined to one sync channel. Received states go through the
// store's accept rule; requests are answered by its answer rule; `commit`
// publishes a new state on every transport (which also writes the mirror
// key), then replaces the snapshot and notifies.

import { createStore, type Store } from './createStore';
import { createSyncChannel, type SyncChannel } from './syncChannel';
import { compareVersions, peekVersion, type Version } from './syncRules';

function versionOf(value: unknown): Version | null {
  if (typeof value !== 'object' || value === null) return null;
  const { revision, updatedAt } = value as Record<string, unknown>;
  return typeof revision === 'number' && typeof updatedAt === 'number' ? { revision, updatedAt } : null;
}

/**
 * Whether the stored copy would win over the state about to be published, by
 * the store's accept rule. A stored copy that is plainly older (lower
 * revision, no later change time) is settled from the head of its text
 * without parsing what may be megabytes of media.
 */
function storedCopyWins<T>(accept: (current: T, received: unknown) => T | null, raw: string, outgoing: T): boolean {
  const stored = peekVersion(raw);
  const sending = versionOf(outgoing);
  if (stored && sending && stored.revision < sending.revision && compareVersions(stored, sending, 'time-first') <= 0) return false;
  return accept(outgoing, JSON.parse(raw)) !== null;
}

export interface SyncedStoreOptions<T> {
  channel: string;
  mirrorKey: string;
  /** The first snapshot (read the mirror key and anything else here). */
  load: () => T;
  /** The state to adopt for a received payload, or null to keep the current one. */
  accept: (current: T, received: unknown) => T | null;
  /** What to send when another window asks, or null to stay silent. */
  answer: (current: T) => T | null;
  /** Runs after the channel handlers are set and before the channel starts. */
  beforeStart?: (store: Store<T>) => void;
  /** Runs once the channel has started. */
  afterStart?: (store: Store<T>) => void;
}

export interface SyncedStore<T> extends Store<T> {
  /** Publishes the next state to every window, then makes it this window's snapshot. */
  commit(next: T): void;
  /** Detaches the store from its channel (tests; a window never needs it). */
  stopChannel(): void;
}

export function createSyncedStore<T>(options: SyncedStoreOptions<T>): SyncedStore<T> {
  let channel: SyncChannel<T> | null = null;
  const store = createStore<T>({
    load: options.load,
    start: (self) => {
      const ch = createSyncChannel<T>(options.channel, options.mirrorKey, {
        storedIsNewer: (raw, outgoing) => storedCopyWins(options.accept, raw, outgoing),
      });
      channel = ch;
      ch.onState((received) => {
        const adopted = options.accept(self.getSnapshot(), received);
        if (adopted !== null) self.set(adopted);
      });
      ch.onRequest(() => options.answer(self.getSnapshot()));
      options.beforeStart?.(self);
      ch.start();
      options.afterStart?.(self);
    },
  });
  return {
    ...store,
    commit(next) {
      store.getSnapshot();
      channel?.publish(next);
      store.set(next);
    },
    stopChannel() {
      channel?.stop();
      channel = null;
    },
  };
}
