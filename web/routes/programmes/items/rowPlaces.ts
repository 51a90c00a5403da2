// Where each row of an item list stands: its number, its planned start and
// whether it is first or last. A reorder changes these for many rows at
// once; the parts of a row that show them subscribe here by item id, so only
// those small parts are drawn again while the rest of every row stays put.

import { useCallback, useSyncExternalStore } from 'react';
import type { Listener } from '../../../stores/createStore';

export interface RowPlace {
  /** Zero-based position. */
  index: number;
  plannedStart: string | null;
}

export interface RowPlaces {
  /** Takes the list as it is drawn now; listeners hear of it in `publish`. */
  load(ids: readonly string[], plannedStarts: readonly string[] | null): void;
  /** Tells the rows whose place changed since the last publish. */
  publish(): void;
  /** The item's place, or null when it is not in the list. */
  place(id: string): RowPlace | null;
  count(): number;
  subscribe(id: string, listener: Listener): () => void;
}

export function createRowPlaces(): RowPlaces {
  let ids: readonly string[] = [];
  let starts: readonly string[] | null = null;
  let places = new Map<string, RowPlace>();
  let published = places;
  const listeners = new Map<string, Set<Listener>>();

  const samePlace = (a: RowPlace | undefined, b: RowPlace | undefined) =>
    a === b || (a !== undefined && b !== undefined && a.index === b.index && a.plannedStart === b.plannedStart);

  return {
    load(nextIds, plannedStarts) {
      if (nextIds === ids && plannedStarts === starts) return;
      ids = nextIds;
      starts = plannedStarts;
      const next = new Map<string, RowPlace>();
      nextIds.forEach((id, index) => next.set(id, { index, plannedStart: plannedStarts ? plannedStarts[index] ?? '' : null }));
      places = next;
    },
    publish() {
      if (published === places) return;
      const before = published;
      published = places;
      const last = places.size - 1;
      for (const [id, rowListeners] of listeners) {
        const old = before.get(id);
        const now = places.get(id);
        const endsChanged = old !== undefined && now !== undefined && (old.index === before.size - 1) !== (now.index === last);
        if (!samePlace(old, now) || endsChanged) for (const listener of [...rowListeners]) listener();
      }
    },
    place: (id) => places.get(id) ?? null,
    count: () => ids.length,
    subscribe(id, listener) {
      let rowListeners = listeners.get(id);
      if (!rowListeners) {
        rowListeners = new Set();
        listeners.set(id, rowListeners);
      }
      rowListeners.add(listener);
      return () => {
        rowListeners.delete(listener);
        if (rowListeners.size === 0 && listeners.get(id) === rowListeners) listeners.delete(id);
      };
    },
  };
}

/**
 * A part of the row with `id` that shows something of its place; `select`
 * turns the place (null while the row is not in the list) and the number of
 * rows into a plain value, and the part is drawn again only when it changes.
 */
export function useRowPlace<T extends string | number | boolean | null>(
  places: RowPlaces,
  id: string,
  select: (place: RowPlace | null, count: number) => T,
): T {
  const subscribe = useCallback((listener: Listener) => places.subscribe(id, listener), [places, id]);
  return useSyncExternalStore(subscribe, () => select(places.place(id), places.count()));
}
