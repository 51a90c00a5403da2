import { useEffect, useState, useSyncExternalStore } from 'react';
import { useStore } from '../../stores/createStore';
import { isLiveWorkActive, subscribeLiveWork } from '../../stores/liveWork';
import { roomsStore } from '../../stores/rooms';
import { anyRoomInUse } from '../../stores/roomsModel';
import { settingsActions } from '../../stores/settings';
import { clearAllLocalData } from '../../stores/dataReset';
import { Button, Dialog, Divider, Notice, Section } from '../../ui';
import { BackupBlock } from './BackupBlock';

const RESTORED_NOTICE_MS = 2500;

export function DataSection() {
  const liveWork = useSyncExternalStore(subscribeLiveWork, isLiveWorkActive, isLiveWorkActive);
  const roomsInUse = useStore(roomsStore, (state) => anyRoomInUse(state.rooms));
  const blocked = liveWork || roomsInUse;
  const [restored, setRestored] = useState(false);
  const [confirming, setConfirming] = useState(false);

  useEffect(() => {
    if (!restored) return;
    const timer = window.setTimeout(() => setRestored(false), RESTORED_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [restored]);

  useEffect(() => {
    if (blocked) setConfirming(false);
  }, [blocked]);

  return (
    <Section title="Data">
      <BackupBlock />

      <Divider />

      <div className="flex flex-wrap items-center justify-between gap-4">
        <div className="min-w-[16rem] flex-1">
          <p className="text-sm font-medium text-fg">Reset settings to default</p>
          <p className="mt-0.5 text-[13px] text-fg-muted">Restores preferences only. Programmes, templates and session history are kept.</p>
        </div>
        <div className="flex items-center gap-3">
          {restored && <Notice tone="success">Settings restored</Notice>}
          <Button
            icon="refresh"
            onClick={() => {
              settingsActions.resetAll();
              setRestored(false);
              window.setTimeout(() => setRestored(true), 0);
            }}
          >
            Reset settings to default
          </Button>
        </div>
      </div>

      <Divider />

      <div className="flex flex-wrap items-center justify-between gap-4">
        <div className="min-w-[16rem] flex-1">
          <p className="text-sm font-medium text-fg">Clear local data</p>
          <p className="mt-0.5 text-[13px] text-fg-muted">Permanently removes programmes, templates, sessions and settings stored on this device.</p>
        </div>
        {liveWork ? (
          <Notice tone="warning">End the active session before clearing Tavrelin data.</Notice>
        ) : roomsInUse ? (
          <Notice tone="warning">Reset or remove the running timer rooms before clearing Tavrelin data.</Notice>
        ) : (
          <Button variant="danger" icon="trash" onClick={() => setConfirming(true)}>
            Clear local data
          </Button>
        )}
      </div>

      <Dialog
        open={confirming && !blocked}
        alert
        size="sm"
        title="Clear all local data?"
        description="This will permanently remove locally stored programmes, templates, sessions and settings from this device. This cannot be undone."
        onDismiss={() => setConfirming(false)}
        footer={
          <>
            <Button variant="secondary" onClick={() => setConfirming(false)}>
              Cancel
            </Button>
            <Button variant="danger" onClick={() => clearAllLocalData()}>
              Clear data
            </Button>
          </>
        }
      />
    </Section>
  );
}
