// Restoring a checked backup: every key of the backup set is replaced by the
// backup's value or removed when the backup has none. When any storage step
// fails, every key goes back to what it held before, so a restore either
// happens whole or not at all. On success every other open window is told
// (they stop writing and reload, as after clearing local data) and this one
// reloads at "/".

import { announceDataCleared } from '../dataReset';
import { STORAGE_KEYS, suspendWrites } from '../storage';
import { backupKeysAmong, isQuizScopedKey, type BackupRecord } from './backupFile';

export const RESTORE_FAILED = 'Tavrelin could not restore the backup. Your existing data was kept.';
export const RESTORE_APP_ONLY = 'Restore is available in the app only.';

/** The storage operations a restore needs; each may throw (full, blocked). */
export interface RestoreTarget {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  keys(): string[];
}

export function storageTarget(storage: Storage): RestoreTarget {
  return {
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => storage.setItem(key, value),
    removeItem: (key) => storage.removeItem(key),
    keys: () => {
      const keys: string[] = [];
      for (let i = 0; i < storage.length; i += 1) {
        const key = storage.key(i);
        if (key !== null) keys.push(key);
      }
      return keys;
    },
  };
}

/**
 * Writes the backup into `target`; throws RESTORE_FAILED after putting every
 * earlier value back when any step fails.
 */
export function writeBackup(target: RestoreTarget, backup: BackupRecord): void {
  let keys: string[];
  const earlier = new Map<string, string | null>();
  try {
    // The quiz keys of every account, those stored here and those in the file.
    keys = backupKeysAmong([...target.keys(), ...Object.keys(backup.data).filter(isQuizScopedKey)]);
    for (const key of keys) earlier.set(key, target.getItem(key));
  } catch {
    throw new Error(RESTORE_FAILED);
  }
  try {
    for (const key of keys) {
      const value = Object.prototype.hasOwnProperty.call(backup.data, key) ? backup.data[key] : undefined;
      if (value === undefined) target.removeItem(key);
      else target.setItem(key, value);
    }
  } catch {
    for (const [key, value] of earlier) {
      try {
        if (value === null) target.removeItem(key);
        else target.setItem(key, value);
      } catch {
        /* put back what can be; the others failed to change as well */
      }
    }
    throw new Error(RESTORE_FAILED);
  }
}

/** Restores into this window's local storage, tells the other windows and reloads at "/". */
export function restoreBackup(
  backup: BackupRecord,
  navigate: (path: string) => void = (path) => window.location.assign(path),
  now: number = Date.now(),
): void {
  if (typeof window === 'undefined') throw new Error(RESTORE_APP_ONLY);
  let storage: Storage;
  try {
    storage = window.localStorage;
  } catch {
    throw new Error(RESTORE_FAILED);
  }
  const target = storageTarget(storage);
  writeBackup(target, backup);
  // Like clearing: states other windows still hold, dated before now, are
  // refused from here on, and the marker's change reaches windows without
  // broadcast channels.
  try {
    target.setItem(STORAGE_KEYS.dataCleared, String(now));
  } catch {
    /* the announcement still reaches the other windows */
  }
  announceDataCleared(now);
  suspendWrites();
  navigate('/');
}
