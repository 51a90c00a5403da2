// Saving a backup: inside the desktop host the native side checks it again
// and writes it into Downloads; in a plain browser it is downloaded.

import { downloadBlob, fileNameOf } from '../../platform/download';
import { invokeNative, isInsideHost } from '../../platform/native';
import { BACKUP_FILE_NAME, buildBackupText } from './backupFile';
import { storageTarget } from './restoreBackup';

export const BACKUP_APP_ONLY = 'Backups are available in the app only.';
export const SAVE_FAILED = 'Tavrelin could not create the backup.';

/** The backup of this window's local storage. */
export function buildLocalBackup(appVersion: string, now: Date = new Date()): string {
  if (typeof window === 'undefined') throw new Error(BACKUP_APP_ONLY);
  const storage = window.localStorage;
  const target = storageTarget(storage);
  return buildBackupText({ read: (key) => storage.getItem(key), keys: target.keys }, appVersion, now);
}

/** Saves a backup; answers the status line, or throws the error line. */
export async function saveBackup(appVersion: string, insideHost: () => boolean = isInsideHost): Promise<string> {
  try {
    const content = buildLocalBackup(appVersion);
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_tavrelin_backup', { content });
      const name = typeof path === 'string' ? fileNameOf(path) : '';
      return `Backup saved in Downloads: ${name || BACKUP_FILE_NAME}`;
    }
    downloadBlob(new Blob([content], { type: 'application/json' }), BACKUP_FILE_NAME);
    return `${BACKUP_FILE_NAME} downloaded.`;
  } catch (error) {
    console.error('[Tavrelin] backup failed', error);
    throw new Error(error instanceof Error ? error.message : SAVE_FAILED);
  }
}
