import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startSyncScheduler } from './syncScheduler';

function harness() {
  const listeners = { change: new Set<() => void>(), queued: new Set<() => void>(), online: new Set<() => void>() };
  const subscribe = (set: Set<() => void>) => (listener: () => void) => {
    set.add(listener);
    return () => set.delete(listener);
  };
  let own = false;
  const pass = vi.fn(async () => undefined);
  const stop = startSyncScheduler({
    pass,
    onProgrammesChanged: subscribe(listeners.change),
    onDeletionQueued: subscribe(listeners.queued),
    onOnline: subscribe(listeners.online),
    isOwnChange: () => own,
  });
  const fire = (set: Set<() => void>) => set.forEach((l) => l());
  return {
    pass,
    stop,
    change: () => fire(listeners.change),
    ownChange: () => {
      own = true;
      fire(listeners.change);
      own = false;
    },
    queued: () => fire(listeners.queued),
    online: () => fire(listeners.online),
    listeners,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('sync scheduling', () => {
  it('runs at once, then every 60 seconds', () => {
    const h = harness();
    expect(h.pass).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(59_999);
    expect(h.pass).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(h.pass).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(120_000);
    expect(h.pass).toHaveBeenCalledTimes(4);
    h.stop();
  });

  it('runs 1.5 s after the last programme change, each change postponing it', () => {
    const h = harness();
    h.pass.mockClear();
    h.change();
    vi.advanceTimersByTime(1000);
    h.change();
    vi.advanceTimersByTime(1499);
    expect(h.pass).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(h.pass).toHaveBeenCalledTimes(1);
    h.stop();
  });

  it('runs 1.5 s after a queued deletion and at once on coming back online', () => {
    const h = harness();
    h.pass.mockClear();
    h.queued();
    vi.advanceTimersByTime(1499);
    expect(h.pass).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(h.pass).toHaveBeenCalledTimes(1);
    h.online();
    expect(h.pass).toHaveBeenCalledTimes(2);
    h.stop();
  });

  it('does not run again for the change its own merge wrote', () => {
    const h = harness();
    h.pass.mockClear();
    h.ownChange();
    vi.advanceTimersByTime(5000);
    expect(h.pass).not.toHaveBeenCalled();
    h.stop();
  });

  it('stops everything when stopped, including a pending delayed pass', () => {
    const h = harness();
    h.pass.mockClear();
    h.change();
    h.stop();
    vi.advanceTimersByTime(600_000);
    expect(h.pass).not.toHaveBeenCalled();
    expect(h.listeners.change.size + h.listeners.queued.size + h.listeners.online.size).toBe(0);
  });

  it('swallows a failing pass and keeps scheduling', async () => {
    const h = harness();
    h.pass.mockRejectedValue(new Error('network'));
    vi.advanceTimersByTime(60_000);
    await Promise.resolve();
    vi.advanceTimersByTime(60_000);
    expect(h.pass).toHaveBeenCalledTimes(3);
    h.stop();
  });
});
