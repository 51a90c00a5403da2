// Clearing local data reaches every open window: the window that clears
// announces it on its own channel (and leaves a marker key, whose storage
// event is the fallback where broadcast channels are missing). Each other
// window then stops writing and reloads its page without the state it held,
// so nothing it kept in memory can answer a state request or be written back.

import { clearLocalData, STORAGE_KEYS, suspendWrites } from './storage';

export const DATA_CHANNEL = 'tavrelin-data';

interface ClearedMessage {
  __tavrelin: true;
  kind: 'cleared';
  channel: typeof DATA_CHANNEL;
  clearedAt: number;
}

export function isClearedMessage(value: unknown): value is ClearedMessage {
  if (typeof value !== 'object' || value === null) return false;
  const m = value as Record<string, unknown>;
  return m.__tavrelin === true && m.kind === 'cleared' && m.channel === DATA_CHANNEL && typeof m.clearedAt === 'number';
}

// Set in the window that clears: its own listener hears the announcement
// too (a broadcast reaches every other channel object, in this window as
// well) and must leave the navigation home to the clearing code.
let clearingHere = false;

export function announceDataCleared(clearedAt: number): void {
  clearingHere = true;
  if (typeof BroadcastChannel === 'undefined') return;
  const message: ClearedMessage = { __tavrelin: true, kind: 'cleared', channel: DATA_CHANNEL, clearedAt };
  let channel: BroadcastChannel | null = null;
  try {
    channel = new BroadcastChannel(DATA_CHANNEL);
    channel.postMessage(message);
  } catch {
    /* the marker key's storage event still reaches the other windows */
  } finally {
    channel?.close();
  }
}

/** Clears this installation's data, tells every other window, and reloads at "/". */
export function clearAllLocalData(): void {
  clearLocalData(undefined, announceDataCleared);
}

/** Forgets that this window cleared the data (tests run many windows' worth in one). */
export function resetDataResetForTests(): void {
  clearingHere = false;
}

/** This page's address without its "#sc=" state, so a reload starts from the cleared storage. */
export function addressWithoutState(location: Pick<Location, 'pathname' | 'search'>): string {
  return `${location.pathname}${location.search}`;
}

/**
 * Calls `onCleared` once when another window clears the local data. Answers
 * the function that stops listening.
 */
export function watchDataCleared(onCleared: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  let done = false;
  const fire = () => {
    if (done || clearingHere) return;
    done = true;
    onCleared();
  };
  let channel: BroadcastChannel | null = null;
  if (typeof BroadcastChannel !== 'undefined') {
    try {
      channel = new BroadcastChannel(DATA_CHANNEL);
      channel.onmessage = (event: MessageEvent) => {
        if (isClearedMessage(event.data)) fire();
      };
    } catch {
      channel = null;
    }
  }
  const onStorage = (event: StorageEvent) => {
    if (event.key === STORAGE_KEYS.dataCleared && event.newValue) fire();
  };
  window.addEventListener('storage', onStorage);
  return () => {
    window.removeEventListener('storage', onStorage);
    try {
      channel?.close();
    } catch {
      /* already closed */
    }
  };
}

/** What every window does when told: write nothing more, then reload without the old state. */
export function dropStateAndReload(location: Location = window.location): void {
  suspendWrites();
  location.replace(addressWithoutState(location));
}
