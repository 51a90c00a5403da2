// The media inbox's list rule: an id appears at most once; receiving it again
// replaces the old entry and moves it to the end; only the newest entries
// up to the list's limit are kept.

export const INBOX_LIMITS = { messages: 20, timingRequests: 10, reorderRequests: 10 } as const;

export interface Upserted<T> {
  list: T[];
  /** True when the id was not in the list before. */
  added: boolean;
}

export function upsertNewest<T extends { id: string }>(list: readonly T[], entry: T, limit: number): Upserted<T> {
  const rest = list.filter((existing) => existing.id !== entry.id);
  const next = [...rest, entry];
  return { list: next.slice(Math.max(0, next.length - limit)), added: rest.length === list.length };
}

export const withoutId = <T extends { id: string }>(list: readonly T[], id: string): T[] => list.filter((entry) => entry.id !== id);

/** "+5", "-2", "+1.5": minutes of an adjustment, signed, to at most two decimals. */
export function signedMinutes(adjustmentMs: number): string {
  const minutes = Math.round((adjustmentMs / 60_000) * 100) / 100;
  return `${minutes >= 0 ? '+' : ''}${minutes}`;
}
