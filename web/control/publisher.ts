// Publishes the control state to the host whenever a store it is built from
// changes: one push per change, none while nothing changes (no polling). A
// change that leaves the state as it was (the same JSON) sends nothing. The
// one change that happens by itself, a running countdown reaching zero, is
// caught by a single timeout at that instant. Changes made by one action are
// pushed together, once the action has finished.

import { nextSettledChange, stampState, type ControlState, type SettledControlState } from './controlState';

export interface PublisherDeps {
  /** The settled state of the stores at `now`. */
  settle(now: number): SettledControlState;
  /** Subscribes to every store the state is built from; answers the unsubscribe functions. */
  subscribe(listener: () => void): Array<() => void>;
  send(state: ControlState): void;
  now(): number;
  /** The last revision sent by this window before a reload, so revisions keep rising. */
  loadRevision(): number;
  saveRevision(revision: number): void;
  /** Runs `fn` once the current task's synchronous work is done (a microtask). */
  defer(fn: () => void): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface ControlPublisher {
  /**
   * Subscribes to the stores now and for good, doing nothing until started.
   * Subscribed before the screens are, the publisher sends a change before
   * they re-render it (both wait for the end of the action in a microtask,
   * and microtasks run in the order they were queued).
   */
  attach(): void;
  start(): void;
  stop(): void;
  /** The state as of now (brought up to date first, which may push it). */
  current(): ControlState;
}

export function createControlPublisher(deps: PublisherDeps): ControlPublisher {
  let revision = 0;
  let lastJson = '';
  let settled: SettledControlState | null = null;
  let unsubscribers: Array<() => void> = [];
  let crossing: unknown = null;
  let running = false;
  let deferred = false;
  let attached = false;

  // One action can change several stores in a row (the timer, then the
  // session): they are pushed together once that action has finished.
  const onChange = () => {
    if (deferred || !running) return;
    deferred = true;
    deps.defer(() => {
      deferred = false;
      if (running) refresh();
    });
  };
  const subscribeOnce = () => {
    if (unsubscribers.length === 0) unsubscribers = deps.subscribe(onChange);
  };

  const clearCrossing = () => {
    if (crossing !== null) deps.clearTimeout(crossing);
    crossing = null;
  };

  const watchCrossing = (state: SettledControlState, now: number) => {
    clearCrossing();
    const at = nextSettledChange(state, now);
    if (at === null || !running) return;
    crossing = deps.setTimeout(() => {
      crossing = null;
      refresh();
    }, Math.max(0, at - now) + 1);
  };

  /** Rebuilds the settled state; pushes it when it differs from the last one. */
  const refresh = (): number => {
    const now = deps.now();
    let next: SettledControlState;
    try {
      next = deps.settle(now);
    } catch (error) {
      console.error('[Tavrelin] control state could not be built', error);
      return now;
    }
    const json = JSON.stringify(next);
    if (json === lastJson) return now;
    lastJson = json;
    settled = next;
    revision += 1;
    try {
      deps.saveRevision(revision);
    } catch {
      /* a reload may then repeat a revision; the state itself is still right */
    }
    watchCrossing(next, now);
    if (running) {
      try {
        deps.send(stampState(next, revision, now));
      } catch (error) {
        console.error('[Tavrelin] control state could not be sent', error);
      }
    }
    return now;
  };

  return {
    start() {
      if (running) return;
      running = true;
      try {
        revision = Math.max(0, Math.floor(deps.loadRevision()) || 0);
      } catch {
        revision = 0;
      }
      lastJson = '';
      subscribeOnce();
      refresh();
    },
    attach() {
      attached = true;
      subscribeOnce();
    },
    stop() {
      running = false;
      clearCrossing();
      if (attached) return;
      for (const unsubscribe of unsubscribers) unsubscribe();
      unsubscribers = [];
    },
    current() {
      const now = refresh();
      return stampState(settled ?? deps.settle(now), revision, now);
    },
  };
}
