import { describe, expect, it, vi } from 'vitest';
import { createStore } from './createStore';

describe('createStore', () => {
  it('loads lazily once, runs start once, and notifies on every replaced snapshot', () => {
    const load = vi.fn(() => ({ n: 0 }));
    const start = vi.fn();
    const store = createStore({ load, start });
    expect(load).not.toHaveBeenCalled();
    expect(store.isLoaded()).toBe(false);

    const listener = vi.fn();
    const unsubscribe = store.subscribe(listener);
    expect(load).toHaveBeenCalledTimes(1);
    expect(start).toHaveBeenCalledTimes(1);

    const first = store.getSnapshot();
    store.set(first);
    expect(listener).not.toHaveBeenCalled();
    store.set({ n: 1 });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store.getSnapshot()).toEqual({ n: 1 });

    unsubscribe();
    store.set({ n: 2 });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps notifying the other listeners when one throws', () => {
    const store = createStore({ load: () => 0 });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const good = vi.fn();
    store.subscribe(() => {
      throw new Error('boom');
    });
    store.subscribe(good);
    store.set(1);
    expect(good).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});
