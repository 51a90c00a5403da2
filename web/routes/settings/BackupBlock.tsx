// The backup and restore block of the Data section: save a backup, pick a
// backup file, confirm and restore it.

import { useRef, useState, useSyncExternalStore } from 'react';
import { APP_VERSION } from '../../app/version';
import { readBackupText, type BackupRecord } from '../../stores/backup/backupFile';
import { restoreBackup } from '../../stores/backup/restoreBackup';
import { saveBackup } from '../../stores/backup/saveBackup';
import { isLiveWorkActive, subscribeLiveWork } from '../../stores/liveWork';
import { Button, Dialog, Notice } from '../../ui';

const messageOf = (error: unknown, fallback: string): string => (error instanceof Error && error.message ? error.message : fallback);

function createdAt(exportedAt: string): string {
  const date = new Date(exportedAt);
  return Number.isNaN(date.getTime()) ? exportedAt : date.toLocaleString('en-GB', { dateStyle: 'long', timeStyle: 'short' });
}

export function BackupBlock() {
  const liveWork = useSyncExternalStore(subscribeLiveWork, isLiveWorkActive, isLiveWorkActive);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<BackupRecord | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  const clearLines = () => {
    setStatus('');
    setError('');
  };

  const onSave = async () => {
    clearLines();
    setBusy(true);
    try {
      setStatus(await saveBackup(APP_VERSION));
    } catch (failure) {
      setError(messageOf(failure, 'Tavrelin could not create the backup.'));
    } finally {
      setBusy(false);
    }
  };

  const onFile = async (file: File | undefined) => {
    if (!file) return;
    clearLines();
    try {
      setPending(readBackupText(await file.text()));
    } catch (failure) {
      setError(messageOf(failure, 'Tavrelin could not read this backup.'));
    } finally {
      // The same file can be picked again.
      if (picker.current) picker.current.value = '';
    }
  };

  const onRestore = () => {
    const backup = pending;
    setPending(null);
    if (!backup || isLiveWorkActive()) return;
    try {
      restoreBackup(backup);
    } catch (failure) {
      setError(messageOf(failure, 'Tavrelin could not restore this backup.'));
    }
  };

  return (
    <div data-testid="backup-block">
      <div className="flex flex-wrap items-center justify-between gap-4">
        <div className="min-w-[16rem] flex-1">
          <h3 className="text-sm font-medium text-fg">Backup and restore</h3>
          <p className="mt-0.5 text-[13px] text-fg-muted">
            Protects programmes, templates, quiz data, rooms, branding and settings. Active timers, collaboration links and access credentials are never included.
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <Button icon="arrow-down" onClick={() => void onSave()} disabled={busy}>
            Save backup
          </Button>
          <Button icon="upload" disabled={liveWork} onClick={() => picker.current?.click()}>
            Restore backup
          </Button>
          <input
            ref={picker}
            type="file"
            accept="application/json,.json"
            aria-label="Choose Tavrelin backup"
            className="hidden"
            onChange={(event) => void onFile(event.target.files?.[0])}
          />
        </div>
      </div>
      <div className="mt-3 space-y-2" aria-live="polite">
        {liveWork && <Notice tone="warning">End the active session before restoring.</Notice>}
        {status && <Notice tone="success">{status}</Notice>}
        {error && (
          <p role="alert" className="text-[13px] text-danger-text">
            {error}
          </p>
        )}
      </div>

      <Dialog
        open={pending !== null}
        alert
        size="sm"
        title="Restore this Tavrelin backup?"
        description={
          pending
            ? `Created ${createdAt(pending.exportedAt)} with Tavrelin ${pending.appVersion}. Current saved programmes, templates, quiz data and settings will be replaced.`
            : undefined
        }
        onDismiss={() => setPending(null)}
        footer={
          <>
            <Button variant="secondary" onClick={() => setPending(null)}>
              Cancel
            </Button>
            <Button variant="danger" disabled={liveWork} onClick={onRestore}>
              Replace and restore
            </Button>
          </>
        }
      />
    </div>
  );
}
