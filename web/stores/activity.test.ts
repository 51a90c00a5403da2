import { beforeEach, describe, expect, it, vi } from 'vitest';

// The store is a per-window singleton: load a fresh copy for every test.
async function freshStore() {
  vi.resetModules();
  return import('./activity');
}

const KEY = 'tavrelin.activity.v1';

describe('activity store', () => {
  beforeEach(() => localStorage.clear());

  it('loads a damaged log as empty and overwrites it on the first addition', async () => {
    localStorage.setItem(KEY, '{not json');
    const store = await freshStore();
    expect(store.getActivity()).toEqual([]);
    store.addActivity('timer', 'Timer started', '05:00 countdown started.');
    const saved = JSON.parse(localStorage.getItem(KEY)!);
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ category: 'timer', action: 'Timer started', actor: 'Operator' });
    expect(typeof saved[0].id).toBe('string');
  });

  it('never stores more than 750 entries', async () => {
    const stored = Array.from({ length: 750 }, (_, i) => ({ id: `e${i}`, occurredAt: i, category: 'timer', action: 'A', detail: 'D', actor: 'Operator' }));
    localStorage.setItem(KEY, JSON.stringify(stored));
    const store = await freshStore();
    store.addActivity('system', 'Newest', 'Last one.');
    const saved = JSON.parse(localStorage.getItem(KEY)!);
    expect(saved).toHaveLength(750);
    expect(saved[0].id).toBe('e1');
    expect(saved[749].action).toBe('Newest');
  });

  it('follows other windows: a removed key empties the list', async () => {
    const store = await freshStore();
    store.addActivity('timer', 'A', 'B');
    const seen: number[] = [];
    store.subscribeActivity(() => seen.push(store.getActivity().length));
    const other = [{ id: 'x', occurredAt: 1, category: 'quiz', action: 'Q', detail: 'D', actor: 'Sam' }, { broken: true }];
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: JSON.stringify(other) }));
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: null }));
    expect(seen).toEqual([1, 0]);
  });

  it('keeps an entry in memory when storage refuses the write', async () => {
    const store = await freshStore();
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      store.addActivity('timer', 'A', 'B');
      expect(store.getActivity()).toHaveLength(1);
    } finally {
      spy.mockRestore();
    }
  });

  it('clear empties the stored list', async () => {
    const store = await freshStore();
    store.addActivity('timer', 'A', 'B');
    store.clearActivity();
    expect(store.getActivity()).toEqual([]);
    expect(localStorage.getItem(KEY)).toBe('[]');
  });
  it('gives entries recorded inside an actor scope that actor, and only those', async () => {
    const store = await freshStore();
    store.withActivityActor('Operator (from control)', () => {
      store.addActivity('timer', 'Timer paused', 'Paused with 04:00 remaining.');
      store.addActivity('collaboration', 'Message received', 'Message received from Event Lead.', 'Sam');
    });
    expect(() =>
      store.withActivityActor('Operator (from control)', () => {
        throw new Error('refused');
      }),
    ).toThrow('refused');
    store.addActivity('timer', 'Timer resumed', 'Resumed with 04:00 remaining.');
    expect(store.getActivity().map((e) => e.actor)).toEqual(['Operator (from control)', 'Sam', 'Operator']);
  });
});
