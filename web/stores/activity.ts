// The activity log: the operator's event record, kept on this device under
// tavrelin.activity.v1 (oldest first, newest 750). Any part of the app adds
// entries through `recordActivity`; other windows' additions arrive through
// storage events.

import { type ActivityCategory, type ActivityDraft } from './activityEntries';
import { capList, makeEntry, normaliseActivityList, type ActivityEntry } from './activityRules';
import { randomUuid } from './ids';
import { createListStorage, parseList, STORAGE_KEYS } from './storage';

type Listener = () => void;

const storage = createListStorage<ActivityEntry>(STORAGE_KEYS.activity);
const listeners = new Set<Listener>();
let entries: ActivityEntry[] = [];
let loaded = false;

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error('[Tavrelin] activity listener failed', error);
    }
  }
}

function ensureLoaded(): void {
  if (loaded) return;
  loaded = true;
  entries = normaliseActivityList(storage.readAll());
  storage.subscribe((newValue) => {
    entries = normaliseActivityList(parseList(newValue ?? '[]'));
    notify();
  });
}

/** The whole log, oldest first. */
export function getActivity(): readonly ActivityEntry[] {
  ensureLoaded();
  return entries;
}

export function subscribeActivity(listener: Listener): () => void {
  ensureLoaded();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Who acts for entries recorded without an actor; null means "Operator". */
let scopedActor: string | null = null;

/**
 * Runs `action` with `actor` as the actor of every entry it records without
 * one (an action taken on the operator's behalf, for example by a show
 * controller). Store actions record synchronously, so the scope ends with
 * the call; nested scopes restore the outer one.
 */
export function withActivityActor<T>(actor: string, action: () => T): T {
  const outer = scopedActor;
  scopedActor = actor;
  try {
    return action();
  } finally {
    scopedActor = outer;
  }
}

/** Appends one entry stamped now. Never fails visibly: a refused write keeps it in memory. */
export function recordActivity(draft: ActivityDraft, now: number = Date.now()): ActivityEntry {
  ensureLoaded();
  const entry = makeEntry(draft.actor === undefined && scopedActor !== null ? { ...draft, actor: scopedActor } : draft, randomUuid(), now);
  entries = capList([...entries, entry]);
  storage.writeAll(entries);
  notify();
  return entry;
}

export function addActivity(category: ActivityCategory, action: string, detail: string, actor?: string): ActivityEntry {
  return recordActivity({ category, action, detail, actor });
}

export function clearActivity(): void {
  ensureLoaded();
  entries = [];
  storage.writeAll(entries);
  notify();
}

export const activityStore = { getSnapshot: getActivity, subscribe: subscribeActivity };
