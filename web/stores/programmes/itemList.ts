// Rules shared by every ordered list of timed items (programme items and
// template items): positions always equal the array index, durations are
// whole non-negative seconds, and every change returns a new array.

export type PacePolicy = 'protected' | 'flexible' | 'optional';

export const PACE_POLICIES: readonly PacePolicy[] = ['protected', 'flexible', 'optional'];
export const DEFAULT_PACE_POLICY: PacePolicy = 'flexible';

export interface OrderedItem {
  id: string;
  order: number;
}

/** Rounded and clamped at 0; anything that is not a finite number gives 0. */
export function normaliseDuration(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? Math.max(0, Math.round(n)) : 0;
}

/** An unknown or missing policy becomes "flexible". */
export function normalisePacePolicy(value: unknown): PacePolicy {
  return PACE_POLICIES.includes(value as PacePolicy) ? (value as PacePolicy) : DEFAULT_PACE_POLICY;
}

/** Sets every item's `order` to its index; items already in place are kept as they are. */
export function renumber<T extends OrderedItem>(items: readonly T[]): T[] {
  return items.map((item, index) => (item.order === index ? item : { ...item, order: index }));
}

/**
 * Moves one item. Answers null (nothing to do) when the indices are equal or
 * `from` is outside the list; `to` is clamped into the list.
 */
export function moveInList<T extends OrderedItem>(items: readonly T[], from: number, to: number): T[] | null {
  if (!Number.isInteger(from) || from < 0 || from >= items.length) return null;
  const target = Math.min(Math.max(0, Math.trunc(Number.isFinite(to) ? to : 0)), items.length - 1);
  if (target === from) return null;
  const next = items.slice();
  const [moved] = next.splice(from, 1);
  next.splice(target, 0, moved);
  return renumber(next);
}

/** Inserts `copy` directly after the item with `itemId`; null when there is no such item. */
export function insertAfter<T extends OrderedItem>(items: readonly T[], itemId: string, copy: T): T[] | null {
  const index = items.findIndex((item) => item.id === itemId);
  if (index < 0) return null;
  const next = items.slice();
  next.splice(index + 1, 0, copy);
  return renumber(next);
}

/** Removes the item with `itemId`; null when there is no such item. */
export function removeFromList<T extends OrderedItem>(items: readonly T[], itemId: string): T[] | null {
  const index = items.findIndex((item) => item.id === itemId);
  if (index < 0) return null;
  return renumber(items.filter((_, i) => i !== index));
}

/** Replaces the item with `itemId` by `change(item)`; null when there is no such item. */
export function replaceInList<T extends OrderedItem>(items: readonly T[], itemId: string, change: (item: T) => T): T[] | null {
  const index = items.findIndex((item) => item.id === itemId);
  if (index < 0) return null;
  const next = items.slice();
  next[index] = change(items[index]);
  return next;
}

/** Sum of the planned durations, negative values counting 0. */
export function totalDuration(items: readonly { durationSeconds: number }[]): number {
  let total = 0;
  for (const item of items) total += Math.max(0, Number.isFinite(item.durationSeconds) ? item.durationSeconds : 0);
  return total;
}

/** "1 item", "3 items". */
export function itemCountLabel(count: number): string {
  return `${count} ${count === 1 ? 'item' : 'items'}`;
}
