// Rules of the activity log as pure functions: entry limits, validation of
// stored lists, the page filter and the CSV export.

import { csvRows } from '../formats/csv';
import { isRecord } from '../formats/records';
import { ACTIVITY_CATEGORIES, type ActivityCategory, type ActivityDraft } from './activityEntries';

export interface ActivityEntry {
  id: string;
  occurredAt: number;
  category: ActivityCategory;
  action: string;
  detail: string;
  actor: string;
}

export const ACTIVITY_LIMIT = 750;
export const ACTION_MAX = 80;
export const DETAIL_MAX = 240;
export const ACTOR_MAX = 80;
export const DEFAULT_ACTOR = 'Operator';

const cut = (text: string, max: number) => Array.from(text.trim()).slice(0, max).join('');

export function isActivityCategory(value: unknown): value is ActivityCategory {
  return typeof value === 'string' && (ACTIVITY_CATEGORIES as readonly string[]).includes(value);
}

/** Trims and cuts the texts; an empty actor becomes "Operator". */
export function makeEntry(draft: ActivityDraft, id: string, occurredAt: number): ActivityEntry {
  const actor = cut(typeof draft.actor === 'string' ? draft.actor : '', ACTOR_MAX);
  return {
    id,
    occurredAt,
    category: isActivityCategory(draft.category) ? draft.category : 'system',
    action: cut(String(draft.action ?? ''), ACTION_MAX),
    detail: cut(String(draft.detail ?? ''), DETAIL_MAX),
    actor: actor === '' ? DEFAULT_ACTOR : actor,
  };
}

/** A stored entry, checked and normalised; null when it is not a valid entry. */
export function validEntry(value: unknown): ActivityEntry | null {
  if (!isRecord(value)) return null;
  const v = value;
  if (typeof v.id !== 'string' || typeof v.occurredAt !== 'number' || !Number.isFinite(v.occurredAt)) return null;
  if (!isActivityCategory(v.category)) return null;
  if (typeof v.action !== 'string' || typeof v.detail !== 'string' || typeof v.actor !== 'string') return null;
  return makeEntry({ category: v.category, action: v.action, detail: v.detail, actor: v.actor }, v.id, v.occurredAt);
}

/** Keeps the valid entries of a stored list (oldest first), at most the newest 750. */
export function normaliseActivityList(list: readonly unknown[]): ActivityEntry[] {
  const valid: ActivityEntry[] = [];
  for (const item of list) {
    const entry = validEntry(item);
    if (entry) valid.push(entry);
  }
  return capList(valid);
}

export function capList(list: ActivityEntry[]): ActivityEntry[] {
  return list.length > ACTIVITY_LIMIT ? list.slice(list.length - ACTIVITY_LIMIT) : list;
}

export type ActivityFilter = 'all' | ActivityCategory;
export const ACTIVITY_FILTERS: readonly ActivityFilter[] = ['all', ...ACTIVITY_CATEGORIES];

/** Newest first, by category and by search text in action, detail and actor. */
export function filterActivity(entries: readonly ActivityEntry[], filter: ActivityFilter, search: string): ActivityEntry[] {
  const needle = search.trim().toLowerCase();
  const out: ActivityEntry[] = [];
  for (let i = entries.length - 1; i >= 0; i -= 1) {
    const e = entries[i];
    if (filter !== 'all' && e.category !== filter) continue;
    if (needle !== '' && !`${e.action} ${e.detail} ${e.actor}`.toLowerCase().includes(needle)) continue;
    out.push(e);
  }
  return out;
}

// ------------------------------------------------------------------- CSV

export const ACTIVITY_CSV_HEADER = ['Date and time', 'Category', 'Action', 'Detail', 'Actor'] as const;

/** The export of the given entries, in the order given, times as ISO 8601 UTC. */
export function activityCsv(entries: readonly ActivityEntry[]): string {
  const rows: string[][] = [[...ACTIVITY_CSV_HEADER]];
  for (const e of entries) rows.push([isoTime(e.occurredAt), e.category, e.action, e.detail, e.actor]);
  return csvRows(rows);
}

function isoTime(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}
