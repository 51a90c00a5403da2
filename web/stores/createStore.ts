// The one shape every UI store follows: a plain TypeScript module holding an
// immutable snapshot, loaded lazily on first use, with synchronous
// notification of subscribers. Screens read it through `useStore`.

import { useSyncExternalStore } from 'react';

export type Listener = () => void;

/** Calls every listener once; one that throws never stops the others. */
export function notifyListeners(listeners: ReadonlySet<Listener>, owner: string): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error(`[Tavrelin] ${owner} listener failed`, error);
    }
  }
}

export interface ReadableStore<T> {
  /** The current snapshot; loads the store on first use. */
  getSnapshot(): T;
  /** Calls the listener after every change; returns the unsubscribe function. */
  subscribe(listener: Listener): () => void;
}

export interface Store<T> extends ReadableStore<T> {
  /** Replaces the snapshot and notifies subscribers (no-op when identical). */
  set(next: T): void;
  /** Whether the loader already ran in this window. */
  isLoaded(): boolean;
}

export interface StoreOptions<T> {
  /** Builds the first snapshot. Runs once, on first use. */
  load: () => T;
  /**
   * Runs once right after `load`, with the store itself: register channel
   * handlers, storage subscriptions, and so on. Changes made here notify.
   */
  start?: (store: Store<T>) => void;
}

export function createStore<T>(options: StoreOptions<T>): Store<T> {
  let loaded = false;
  let snapshot: T;
  const listeners = new Set<Listener>();

  const notify = () => notifyListeners(listeners, 'store');

  const store: Store<T> = {
    getSnapshot() {
      ensureLoaded();
      return snapshot;
    },
    subscribe(listener) {
      ensureLoaded();
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    set(next) {
      ensureLoaded();
      if (Object.is(next, snapshot)) return;
      snapshot = next;
      notify();
    },
    isLoaded: () => loaded,
  };

  function ensureLoaded() {
    if (loaded) return;
    loaded = true;
    snapshot = options.load();
    options.start?.(store);
  }

  return store;
}

/**
 * Re-renders the component whenever the store changes. A selector must return
 * a primitive or a value already held in the snapshot (not a new object).
 */
export function useStore<T>(store: ReadableStore<T>): T;
export function useStore<T, S>(store: ReadableStore<T>, select: (state: T) => S): S;
export function useStore<T, S>(store: ReadableStore<T>, select?: (state: T) => S): T | S {
  const read: () => T | S = select ? () => select(store.getSnapshot()) : store.getSnapshot;
  return useSyncExternalStore<T | S>(store.subscribe, read, read);
}
