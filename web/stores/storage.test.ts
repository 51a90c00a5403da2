import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearLocalData,
  createListStorage,
  dataClearedAt,
  migrateLegacyKeys,
  readJson,
  readRaw,
  removeKey,
  resumeWritesForTests,
  writeJson,
  writeRaw,
} from './storage';

const MARKER = 'tavrelin.storage-migrated.v1';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  vi.restoreAllMocks();
  resumeWritesForTests();
});

function refuseWrites() {
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  });
}

function storageUnavailable() {
  vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
    throw new DOMException('Access denied', 'SecurityError');
  });
}

describe('list storage load rules', () => {
  const list = createListStorage<{ id: string }>('tavrelin.programmes.v1');

  it.each([
    ['missing', null],
    ['not JSON', '{oops'],
    ['not an array', '{"id":"a"}'],
    ['a JSON string', '"text"'],
  ])('loads %s as an empty list', (_, raw) => {
    if (raw !== null) localStorage.setItem('tavrelin.programmes.v1', raw);
    expect(list.readAll()).toEqual([]);
  });

  it('replaces a damaged value with valid JSON on the first write', () => {
    localStorage.setItem('tavrelin.programmes.v1', '{oops');
    list.writeAll([{ id: 'prg-1' }]);
    expect(JSON.parse(localStorage.getItem('tavrelin.programmes.v1')!)).toEqual([{ id: 'prg-1' }]);
  });

  it('reports changes of its own key made by other windows only', () => {
    const seen: Array<string | null> = [];
    const unsubscribe = list.subscribe((value) => seen.push(value));
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.programmes.v1', newValue: '[]' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.templates.v1', newValue: '[]' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.programmes.v1', newValue: null }));
    unsubscribe();
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.programmes.v1', newValue: '[1]' }));
    expect(seen).toEqual(['[]', null]);
  });
});

describe('storage failures never throw', () => {
  it('answers false and keeps the old value when storage is full', () => {
    writeRaw('tavrelin.theme.v1', 'dark');
    refuseWrites();
    expect(writeRaw('tavrelin.theme.v1', 'light')).toBe(false);
    expect(writeJson('tavrelin.reports.v1', [1])).toBe(false);
    expect(readRaw('tavrelin.theme.v1')).toBe('dark');
  });

  it('reads nothing and writes nothing when storage is unavailable', () => {
    storageUnavailable();
    expect(readRaw('tavrelin.theme.v1')).toBeNull();
    expect(readJson('tavrelin.settings.v1')).toBeNull();
    expect(writeRaw('tavrelin.theme.v1', 'dark')).toBe(false);
    expect(() => removeKey('tavrelin.theme.v1')).not.toThrow();
    expect(() => migrateLegacyKeys()).not.toThrow();
    const navigate = vi.fn();
    expect(() => clearLocalData(navigate)).not.toThrow();
    expect(navigate).toHaveBeenCalledWith('/');
  });

  it('refuses a value that cannot be serialised', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(writeJson('tavrelin.settings.v1', cyclic)).toBe(false);
    expect(localStorage.getItem('tavrelin.settings.v1')).toBeNull();
  });
});

describe('legacy key migration', () => {
  it('copies legacy values whose target is absent, keeps the legacy keys, and sets the marker', () => {
    localStorage.setItem('morvanta.programmes.v1', '[{"id":"old"}]');
    localStorage.setItem('morvanta.templates.v1', '[{"id":"legacy"}]');
    localStorage.setItem('tavrelin.templates.v1', '[{"id":"current"}]');
    localStorage.setItem('morvanta.theme.v1', 'dark');
    localStorage.setItem('unrelated', 'x');
    migrateLegacyKeys();
    expect(localStorage.getItem('tavrelin.programmes.v1')).toBe('[{"id":"old"}]');
    expect(localStorage.getItem('tavrelin.templates.v1')).toBe('[{"id":"current"}]');
    expect(localStorage.getItem('tavrelin.theme.v1')).toBe('dark');
    expect(localStorage.getItem('morvanta.programmes.v1')).toBe('[{"id":"old"}]');
    expect(localStorage.getItem('morvanta.templates.v1')).toBe('[{"id":"legacy"}]');
    expect(localStorage.getItem('tavrelin.unrelated')).toBeNull();
    expect(localStorage.getItem(MARKER)).toBe('complete');
  });

  it('does nothing once the marker is set', () => {
    localStorage.setItem(MARKER, 'complete');
    localStorage.setItem('morvanta.programmes.v1', '[]');
    migrateLegacyKeys();
    expect(localStorage.getItem('tavrelin.programmes.v1')).toBeNull();
  });

  it('leaves no marker when a write fails, so it runs again at the next start', () => {
    localStorage.setItem('morvanta.programmes.v1', '[]');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    migrateLegacyKeys();
    expect(localStorage.getItem(MARKER)).toBeNull();
    setItem.mockRestore();
    migrateLegacyKeys();
    expect(localStorage.getItem('tavrelin.programmes.v1')).toBe('[]');
    expect(localStorage.getItem(MARKER)).toBe('complete');
  });
});

describe('clearing local data', () => {
  it('removes current and legacy keys only, leaves session storage, and goes home', () => {
    localStorage.setItem('tavrelin.programmes.v1', '[]');
    localStorage.setItem('tavrelin.sidebar.collapsed', 'true');
    localStorage.setItem('morvanta.programmes.v1', '[]');
    localStorage.setItem(MARKER, 'complete');
    localStorage.setItem('other-app', 'keep');
    sessionStorage.setItem('tavrelin.account.guest-session', 'true');
    const navigate = vi.fn();
    clearLocalData(navigate, () => {}, 1_700_000_000_000);
    expect(Object.keys(localStorage).sort()).toEqual(['other-app', 'tavrelin.data-cleared.v1']);
    expect(dataClearedAt()).toBe(1_700_000_000_000);
    expect(sessionStorage.getItem('tavrelin.account.guest-session')).toBe('true');
    expect(navigate).toHaveBeenCalledWith('/');

    migrateLegacyKeys();
    expect(localStorage.getItem('tavrelin.programmes.v1')).toBeNull();
  });

  it('keeps removing the other keys when one removal fails', () => {
    localStorage.setItem('tavrelin.a.v1', '1');
    localStorage.setItem('tavrelin.b.v1', '2');
    const original = Storage.prototype.removeItem;
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(function (this: Storage, key: string) {
      if (key === 'tavrelin.a.v1') throw new Error('locked');
      original.call(this, key);
    });
    clearLocalData(() => {});
    expect(localStorage.getItem('tavrelin.a.v1')).toBe('1');
    expect(localStorage.getItem('tavrelin.b.v1')).toBeNull();
  });

  it('tells the other windows before removing anything, then writes nothing more', () => {
    localStorage.setItem('tavrelin.timer.v1', '{"revision":4}');
    const seen: Array<string | null> = [];
    clearLocalData(
      () => {},
      () => seen.push(localStorage.getItem('tavrelin.timer.v1')),
    );
    expect(seen).toEqual(['{"revision":4}']);
    // A late write from state still held in memory (a republish, an activity entry) is refused.
    expect(writeJson('tavrelin.timer.v1', { revision: 4 })).toBe(false);
    expect(localStorage.getItem('tavrelin.timer.v1')).toBeNull();
  });

  it('an unreadable marker counts as never cleared', () => {
    localStorage.setItem('tavrelin.data-cleared.v1', 'soon');
    expect(dataClearedAt()).toBe(0);
  });
});
