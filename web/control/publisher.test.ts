import { describe, expect, it } from 'vitest';
import { DEFAULT_TIMER_STATE, type TimerState } from '../stores/timerRules';
import { settledState, type ControlState } from './controlState';
import { createControlPublisher } from './publisher';

const T0 = 1_800_000_000_000;

/** A world of one timer, with hand-driven time, microtasks and timeouts. */
function world(savedRevision = 0) {
  let now = T0;
  let timer: TimerState = { ...DEFAULT_TIMER_STATE };
  const listeners = new Set<() => void>();
  const sent: ControlState[] = [];
  const deferred: Array<() => void> = [];
  const timeouts = new Map<number, { at: number; fn: () => void }>();
  let nextHandle = 1;
  let stored = savedRevision;
  const publisher = createControlPublisher({
    settle: (at) => settledState(timer, null, [], at),
    subscribe: (listener) => {
      listeners.add(listener);
      return [() => listeners.delete(listener)];
    },
    send: (state) => sent.push(state),
    now: () => now,
    loadRevision: () => stored,
    saveRevision: (revision) => {
      stored = revision;
    },
    defer: (fn) => deferred.push(fn),
    setTimeout: (fn, ms) => {
      const handle = nextHandle++;
      timeouts.set(handle, { at: now + ms, fn });
      return handle;
    },
    clearTimeout: (handle) => timeouts.delete(handle as number),
  });
  return {
    publisher,
    sent,
    timeouts,
    listeners,
    saved: () => stored,
    /** A store change: the new timer, then every subscriber told (synchronously, as the stores do). */
    change(next: Partial<TimerState>) {
      timer = { ...timer, ...next };
      for (const listener of [...listeners]) listener();
    },
    settleTasks() {
      while (deferred.length) deferred.shift()!();
    },
    advance(ms: number) {
      now += ms;
      for (const [handle, t] of [...timeouts]) {
        if (t.at <= now) {
          timeouts.delete(handle);
          t.fn();
        }
      }
    },
  };
}

describe('control state publisher', () => {
  it('pushes at start, then once per action that changes the state, with rising revisions', () => {
    const w = world();
    w.publisher.start();
    expect(w.sent.map((s) => s.revision)).toEqual([1]);

    // One action touching the store twice is pushed once, after it finishes.
    w.change({ live: true, endsAt: T0 + 60_000 });
    w.change({ message: 'Wrap up' });
    expect(w.sent).toHaveLength(1);
    w.settleTasks();
    expect(w.sent.map((s) => s.revision)).toEqual([1, 2]);
    expect(w.sent[1]).toMatchObject({ timer: { phase: 'running' }, message: { text: 'Wrap up' } });
  });

  it('sends nothing for a change that leaves the state as it was, nor while the countdown merely runs', () => {
    const w = world();
    w.publisher.start();
    w.change({ live: true, endsAt: T0 + 600_000 });
    w.settleTasks();
    w.advance(1000);
    w.change({ revision: 99, updatedAt: T0 + 1000 });
    w.settleTasks();
    w.advance(5000);
    expect(w.sent).toHaveLength(2);
  });

  it('pushes once when a running countdown reaches zero, and forgets that moment after a pause', () => {
    const w = world();
    w.publisher.start();
    w.change({ live: true, endsAt: T0 + 10_000 });
    w.settleTasks();
    w.advance(10_001);
    expect(w.sent.at(-1)?.timer).toMatchObject({ phase: 'finished', overtime: true });
    expect(w.sent).toHaveLength(3);

    w.change({ endsAt: T0 + 100_000 });
    w.settleTasks();
    w.change({ endsAt: null, storedRemaining: 50 });
    w.settleTasks();
    expect(w.timeouts.size).toBe(0);
  });

  it('answers the state of the moment after an action, pushing it first', () => {
    const w = world();
    w.publisher.start();
    w.change({ live: true, storedRemaining: 30, endsAt: null });
    const answer = w.publisher.current();
    expect(answer).toMatchObject({ revision: 2, timer: { phase: 'paused', remainingMs: 30_000 } });
    expect(w.sent.at(-1)).toEqual(answer);
    w.settleTasks();
    expect(w.sent).toHaveLength(2);
  });

  it('carries on from the revision this window sent before a reload', () => {
    const w = world(41);
    w.publisher.start();
    expect(w.sent[0].revision).toBe(42);
    expect(w.saved()).toBe(42);
  });

  it('stops listening and sending when stopped', () => {
    const w = world();
    w.publisher.start();
    w.change({ live: true, endsAt: T0 + 5000 });
    w.settleTasks();
    w.publisher.stop();
    expect(w.listeners.size).toBe(0);
    expect(w.timeouts.size).toBe(0);
    w.advance(6000);
    expect(w.sent).toHaveLength(2);
  });

  it('once attached keeps its place among the subscribers but sends nothing while stopped', () => {
    const w = world();
    w.publisher.attach();
    expect(w.listeners.size).toBe(1);
    w.change({ live: true, endsAt: T0 + 5000 });
    w.settleTasks();
    expect(w.sent).toHaveLength(0);
    w.publisher.start();
    expect(w.sent).toHaveLength(1);
    w.publisher.stop();
    expect(w.listeners.size).toBe(1);
    w.change({ live: false, endsAt: null });
    w.settleTasks();
    w.advance(6000);
    expect(w.sent).toHaveLength(1);
    w.publisher.start();
    expect(w.sent).toHaveLength(2);
    expect(w.sent[1].revision).toBe(2);
    expect(w.listeners.size).toBe(1);
  });
});
