// A list store edited by one window and followed by the others (programmes,
// templates). Each change is built on the stored list: when another window
// wrote since this one last read, its version is taken first, so no change
// is lost to a stale in-memory copy.

import { createStore, type Store } from './createStore';
import { parseList, readRaw, writeRaw } from './storage';

export interface EditedList<T> {
  store: Store<readonly T[]>;
  /** The list to build a change on: the stored one when another window changed it. */
  current(): readonly T[];
  /** Writes the whole list (a refused write keeps it in memory) and notifies. */
  save(next: readonly T[]): void;
}

export function createEditedList<T>(key: string, normalise: (raw: readonly unknown[]) => T[], afterLoad?: (list: T[]) => T[]): EditedList<T> {
  /** The stored text this window last read or wrote. */
  let lastRaw: string | null = null;

  const read = (): T[] => {
    const raw = readRaw(key);
    lastRaw = raw;
    return normalise(parseList(raw));
  };

  const store = createStore<readonly T[]>({
    load: () => (afterLoad ? afterLoad(read()) : read()),
    start: (s) => {
      if (typeof window === 'undefined') return;
      window.addEventListener('storage', (event) => {
        if (event.key !== key && event.key !== null) return;
        s.set(read());
      });
    },
  });

  const current = (): readonly T[] => {
    const held = store.getSnapshot();
    const raw = readRaw(key);
    if (raw === null || raw === lastRaw) return held;
    return read();
  };

  const save = (next: readonly T[]): void => {
    let text: string | null;
    try {
      text = JSON.stringify(next);
    } catch {
      text = null;
    }
    if (text !== null && writeRaw(key, text)) lastRaw = text;
    store.set(next);
  };

  return { store, current, save };
}
