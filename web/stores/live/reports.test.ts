import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveItem, LiveSession } from './liveModel';

async function freshStore() {
  vi.resetModules();
  return import('./reports');
}

const KEY = 'tavrelin.reports.v1';

function item(over: Partial<LiveItem> = {}): LiveItem {
  return {
    id: 'lsi-1', programmeItemId: 'pi-1', title: 'Welcome', plannedDuration: 300, adjustedDuration: 240, pacePolicy: 'flexible',
    actualStart: 1_000, actualEnd: 301_000, actualDuration: 300, status: 'completed', ...over,
  };
}

function session(over: Partial<LiveSession> = {}): LiveSession {
  return {
    id: 'ls-a', programmeId: 'p-1', programmeName: 'Sunday service', scheduledStart: null, actualStart: 1_000, actualEnd: 400_000,
    currentItemId: null, status: 'completed', updatedAt: 400_000, items: [item()], ...over,
  };
}

function report(id: string, over: Record<string, unknown> = {}) {
  return { id, programmeId: 'p', programmeName: 'P', scheduledStart: null, actualStart: 1, actualEnd: 2, createdAt: 3, items: [], ...over };
}

describe('report store', () => {
  beforeEach(() => localStorage.clear());

  it('keeps only valid reports on load, the newest 250', async () => {
    const validItem = { id: 'i', title: 'T', plannedSeconds: 1, allocatedSeconds: 1, actualSeconds: null, status: 'not-run' };
    const list = [
      ...Array.from({ length: 251 }, (_, i) => report(`r${i}`)),
      report('bad-start', { actualStart: 'x' }),
      report('bad-schedule', { scheduledStart: '2026-12-15' }),
      report('bad-status', { items: [{ ...validItem, status: 'done' }] }),
      report('too-many', { items: Array.from({ length: 501 }, () => validItem) }),
      report('max-items', { items: Array.from({ length: 500 }, () => validItem) }),
      'junk',
    ];
    localStorage.setItem(KEY, JSON.stringify(list));
    const store = await freshStore();
    const ids = store.getReports().map((r) => r.id);
    expect(ids).toHaveLength(250);
    expect(ids[0]).toBe('r2');
    expect(ids[249]).toBe('max-items');
  });

  it('writes the report of a completed session with trimmed, cut and defaulted texts', async () => {
    const store = await freshStore();
    const long = 'x'.repeat(130);
    const written = store.writeSessionReport(
      session({
        programmeName: '   ',
        items: [item({ title: `  ${long}  ` }), item({ id: 'lsi-2', title: '', adjustedDuration: -5, plannedDuration: -1, actualDuration: null, actualStart: null, actualEnd: null, status: 'not-run' })],
      }),
      500_000,
    );
    expect(written).toMatchObject({ id: 'ls-a', programmeName: 'Untitled programme', createdAt: 500_000, actualEnd: 400_000 });
    expect(written!.items[0]).toEqual({ id: 'lsi-1', title: 'x'.repeat(120), plannedSeconds: 300, allocatedSeconds: 240, actualSeconds: 300, status: 'completed' });
    expect(written!.items[1]).toEqual({ id: 'lsi-2', title: 'Untitled item', plannedSeconds: 0, allocatedSeconds: 0, actualSeconds: null, status: 'not-run' });
    expect(JSON.parse(localStorage.getItem(KEY)!)).toHaveLength(1);
  });

  it.each([
    ['a live session', session({ status: 'live', actualEnd: null })],
    ['a completed session without an end', session({ actualEnd: null })],
  ])('writes nothing for %s', async (_label, s) => {
    const store = await freshStore();
    expect(store.writeSessionReport(s)).toBeNull();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('writes a session once, also when another window wrote it before its storage event arrived', async () => {
    const store = await freshStore();
    expect(store.getReports()).toEqual([]);
    // Another window's write: the key changed, but no storage event was delivered yet.
    localStorage.setItem(KEY, JSON.stringify([report('ls-a')]));
    expect(store.writeSessionReport(session())).toBeNull();
    expect(store.writeSessionReport(session())).toBeNull();
    expect(JSON.parse(localStorage.getItem(KEY)!)).toHaveLength(1);
    expect(store.getReports().map((r) => r.id)).toEqual(['ls-a']);
  });

  it('drops the oldest when the 251st report is written', async () => {
    localStorage.setItem(KEY, JSON.stringify(Array.from({ length: 250 }, (_, i) => report(`r${i}`))));
    const store = await freshStore();
    store.writeSessionReport(session());
    const ids = store.getReports().map((r) => r.id);
    expect(ids).toHaveLength(250);
    expect(ids[0]).toBe('r1');
    expect(ids[249]).toBe('ls-a');
  });

  it('follows other windows, a removed key empties the list', async () => {
    const store = await freshStore();
    const seen: string[][] = [];
    store.subscribeReports(() => seen.push(store.getReports().map((r) => r.id)));
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: JSON.stringify([report('a'), { id: 'broken' }]) }));
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: null }));
    expect(seen).toEqual([['a'], []]);
  });
});
