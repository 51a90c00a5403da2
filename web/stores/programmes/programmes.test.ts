import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const KEY = 'tavrelin.programmes.v1';

type StoreModule = typeof import('./programmes');
type AccessModule = typeof import('./programmeAccess');

/** A fresh store module per test, as a new window would load it. */
async function freshStore(): Promise<StoreModule & { access: AccessModule }> {
  vi.resetModules();
  const store = await import('./programmes');
  const access = await import('./programmeAccess');
  return { ...store, access };
}

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null');
const orders = (items: readonly { order: number }[]) => items.map((i) => i.order);
const titles = (items: readonly { title: string }[]) => items.map((i) => i.title);

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe('programme store', () => {
  it('creates a blank draft starting at the next full quarter-hour at least ten minutes ahead, newest first', async () => {
    const s = await freshStore();
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 3, 9, 14, 7, 33));
    const first = s.create();
    const second = s.create({ name: 'Evening', date: '', startTime: '', items: [{ title: 'A', durationSeconds: 59.6 }, { title: 'B', durationSeconds: -4 }] });
    expect(first).toMatchObject({ name: 'Untitled Programme', date: '2026-04-09', startTime: '14:30', status: 'draft', autoStart: false, autoStop: false });
    expect(first.id).toMatch(/^prg-[0-9a-z]+-[0-9a-z]{6}$/);
    expect(second.items.map((i) => [i.order, i.durationSeconds, i.notes, i.pacePolicy])).toEqual([
      [0, 60, '', 'flexible'],
      [1, 0, '', 'flexible'],
    ]);
    expect(second.items[0].id).toMatch(/^itm-/);
    expect(stored().map((p: { id: string }) => p.id)).toEqual([second.id, first.id]);
    expect('syncOrganisationId' in first).toBe(false);
  });

  it.each([
    ['move to the end', (s: StoreModule, id: string) => s.moveItem(id, 0, 99), ['B', 'C', 'D', 'A']],
    ['move up', (s: StoreModule, id: string) => s.moveItem(id, 2, 1), ['A', 'C', 'B', 'D']],
    ['move below zero clamps', (s: StoreModule, id: string) => s.moveItem(id, 3, -5), ['D', 'A', 'B', 'C']],
    ['duplicate', (s: StoreModule, id: string, items: string[]) => s.duplicateItem(id, items[1]), ['A', 'B', 'B', 'C', 'D']],
    ['remove', (s: StoreModule, id: string, items: string[]) => s.removeItem(id, items[0]), ['B', 'C', 'D']],
    ['add', (s: StoreModule, id: string) => s.addItem(id, { title: 'E', durationSeconds: 60 }), ['A', 'B', 'C', 'D', 'E']],
  ])('%s keeps order equal to the index', async (_name, act, expected) => {
    const s = await freshStore();
    const p = s.create({ items: ['A', 'B', 'C', 'D'].map((title) => ({ title, durationSeconds: 60 })) });
    act(s, p.id, p.items.map((i) => i.id));
    const after = s.getProgramme(p.id)!;
    expect(titles(after.items)).toEqual(expected);
    expect(orders(after.items)).toEqual(expected.map((_, i) => i));
    expect(stored()[0].items.map((i: { order: number }) => i.order)).toEqual(expected.map((_, i) => i));
  });

  it('does nothing for moves that change nothing or start outside the list', async () => {
    const s = await freshStore();
    const p = s.create({ items: [{ title: 'A' }, { title: 'B' }] });
    expect(s.moveItem(p.id, 1, 1)).toBeNull();
    expect(s.moveItem(p.id, 5, 0)).toBeNull();
    expect(s.moveItem(p.id, -1, 0)).toBeNull();
    expect(s.getProgramme(p.id)).toBe(p);
  });

  it('duplicates every field under a new id directly after the source', async () => {
    const s = await freshStore();
    const p = s.create({ items: [{ title: 'Talk', durationSeconds: 600, notes: 'mic 2', pacePolicy: 'protected', proPresenterMacroId: 'm1' }, { title: 'End' }] });
    const copy = s.duplicateItem(p.id, p.items[0].id)!;
    expect(copy).toMatchObject({ title: 'Talk', durationSeconds: 600, notes: 'mic 2', pacePolicy: 'protected', proPresenterMacroId: 'm1', order: 1 });
    expect(copy.id).not.toBe(p.items[0].id);
  });

  it('rounds and clamps durations in item patches and ignores unknown items', async () => {
    const s = await freshStore();
    const p = s.create({ items: [{ title: 'A', durationSeconds: 60 }] });
    expect(s.updateItem(p.id, p.items[0].id, { durationSeconds: -30 })!.items[0].durationSeconds).toBe(0);
    expect(s.updateItem(p.id, p.items[0].id, { durationSeconds: 89.5 })!.items[0].durationSeconds).toBe(90);
    expect(s.updateItem(p.id, 'itm-nope', { title: 'x' })).toBeNull();
    expect(s.updateItem('prg-nope', p.items[0].id, { title: 'x' })).toBeNull();
  });

  it('stamps updatedAt on every change and keeps id and creation time', async () => {
    const s = await freshStore();
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    const p = s.create();
    vi.setSystemTime(2_000_000);
    const changed = s.update(p.id, { name: 'Gala', id: 'prg-other', createdAt: 5 } as never)!;
    expect(changed).toMatchObject({ id: p.id, name: 'Gala', createdAt: 1_000_000, updatedAt: 2_000_000 });
    vi.setSystemTime(3_000_000);
    expect(s.setStatus(p.id, 'ready')).toMatchObject({ status: 'ready', updatedAt: 3_000_000 });
  });

  it('announces a removal before saving it, and an emptied list is stored as []', async () => {
    const s = await freshStore();
    const p = s.create({ name: 'Only' });
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push([(event as CustomEvent).detail.name, stored().length]);
    window.addEventListener('tavrelin:programme-removed', listener);
    expect(s.remove(p.id)).toBe(true);
    window.removeEventListener('tavrelin:programme-removed', listener);
    expect(seen).toEqual([['Only', 1]]);
    expect(localStorage.getItem(KEY)).toBe('[]');
    expect(s.remove(p.id)).toBe(false);
  });

  it('guards every action on a workspace programme this window may not edit', async () => {
    localStorage.setItem(KEY, JSON.stringify([{ id: 'prg-w', name: 'Shared', syncOrganisationId: 'org-1', items: [{ id: 'itm-a', title: 'A', durationSeconds: 60 }, { id: 'itm-b', title: 'B' }] }]));
    const s = await freshStore();
    const before = localStorage.getItem(KEY);
    const removed = vi.fn();
    window.addEventListener('tavrelin:programme-removed', removed);
    expect(s.update('prg-w', { name: 'x' })).toBeNull();
    expect(s.setStatus('prg-w', 'ready')).toBeNull();
    expect(s.addItem('prg-w', { title: 'x' })).toBeNull();
    expect(s.moveItem('prg-w', 0, 1)).toBeNull();
    expect(s.duplicateItem('prg-w', 'itm-a')).toBeNull();
    expect(s.removeItem('prg-w', 'itm-a')).toBeNull();
    expect(s.remove('prg-w')).toBe(false);
    window.removeEventListener('tavrelin:programme-removed', removed);
    expect(removed).not.toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBe(before);

    s.access.setProgrammeAccess({ signedIn: true, guest: false, organisationId: 'org-1', role: 'planner' });
    expect(s.update('prg-w', { name: 'Edited' })?.name).toBe('Edited');
    s.access.setProgrammeAccess(s.access.LOCAL_ACCESS);
  });

  it('builds on a change another window stored since this one loaded', async () => {
    const s = await freshStore();
    const p = s.create({ name: 'Mine' });
    // Another window adds a programme; its storage event has not arrived yet.
    const other = { ...p, id: 'prg-other', name: 'Theirs', items: [] };
    localStorage.setItem(KEY, JSON.stringify([other, ...stored()]));
    s.update(p.id, { name: 'Mine, renamed' });
    expect(stored().map((x: { name: string }) => x.name)).toEqual(['Theirs', 'Mine, renamed']);
  });

  it('refreshes from another window’s storage event and loads junk as an empty list', async () => {
    localStorage.setItem(KEY, '{not json');
    const s = await freshStore();
    expect(s.getProgrammes()).toEqual([]);
    const listener = vi.fn();
    s.subscribeProgrammes(listener);
    const value = JSON.stringify([{ id: 'prg-x', name: 'From elsewhere', status: 'bogus', items: [{ id: 'itm-1', title: 'T', durationSeconds: '12' }, 'junk'] }]);
    localStorage.setItem(KEY, value);
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: value }));
    expect(listener).toHaveBeenCalledTimes(1);
    expect(s.getProgramme('prg-x')).toMatchObject({ status: 'draft', date: '', startTime: '', items: [{ order: 0, durationSeconds: 12, pacePolicy: 'flexible', notes: '' }] });
  });

  it('keeps changes in memory when storage refuses the write', async () => {
    const s = await freshStore();
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const p = s.create({ name: 'Kept' });
    expect(s.addItem(p.id, { title: 'A' })).not.toBeNull();
    spy.mockRestore();
    expect(s.getProgramme(p.id)?.items).toHaveLength(1);
  });
});
