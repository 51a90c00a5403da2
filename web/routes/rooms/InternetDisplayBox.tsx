// A room card's "Internet display" box: make a read-only web link for this
// room on the relay, then copy it, show it as a QR code or end it.

import { useState } from 'react';
import { ShareQrDialog } from '../../collaboration/ShareQrDialog';
import { getValidSession, isGuestFlagSet, openSignInDialog, readStoredSession } from '../../stores/account';
import { useStore } from '../../stores/createStore';
import { createRelayRoom, createRoomLinkWith } from '../../stores/roomLinks/createLink';
import { removeRoomLink, roomLinksStore, setRoomLink } from '../../stores/roomLinks/linkStore';
import type { TimerRoom } from '../../stores/roomsModel';
import { Button, cx, useCopiedFlag } from '../../ui';

const COPY_FAILED = 'Tavrelin could not copy the link. Select and copy it manually.';

export function InternetDisplayBox({ room }: { room: TimerRoom }) {
  const link = useStore(roomLinksStore, (links) => links.find((l) => l.timerRoomId === room.id));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [qrOpen, setQrOpen] = useState(false);
  const { copied, copy } = useCopiedFlag();

  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      await createRoomLinkWith(room.id, {
        // The stored session counts at once, also while the start-up check still runs.
        signedIn: () => readStoredSession() !== null && !isGuestFlagSet(),
        validSession: getValidSession,
        openSignIn: openSignInDialog,
        createRelayRoom,
        setLink: setRoomLink,
      });
    } catch (e) {
      setError(typeof e === 'string' ? e : 'Tavrelin could not create the internet display link.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-2 rounded-lg border border-line bg-surface-2 p-4" data-testid="internet-display">
      <div className="flex items-center justify-between gap-3">
        <p className="text-sm font-semibold text-fg">Internet display</p>
        {link && (
          <span
            data-testid="link-connection"
            className={cx(
              'rounded-full px-2.5 py-0.5 text-[12px] font-semibold uppercase tracking-wide',
              link.connection === 'connected' ? 'bg-success-soft text-success-text' : 'bg-surface-3 text-fg-muted',
            )}
          >
            {link.connection}
          </span>
        )}
      </div>
      <p className="text-[13px] text-fg-muted">Secure, read-only link for this room only. Expires after 12 hours.</p>
      {link ? (
        <>
          <p className="break-all font-mono text-xs text-fg-muted" data-testid="link-url">
            {link.descriptor.observerUrl}
          </p>
          <div className="flex flex-wrap gap-2">
            <Button
              size="sm"
              icon={copied ? 'check' : undefined}
              onClick={() =>
                void copy('link', link.descriptor.observerUrl).then((ok) => {
                  if (!ok) setError(COPY_FAILED);
                })
              }
            >
              {copied ? 'Copied' : 'Copy link'}
            </Button>
            <Button size="sm" onClick={() => setQrOpen(true)}>
              Show QR
            </Button>
            <Button size="sm" variant="danger-ghost" onClick={() => removeRoomLink(room.id)}>
              End link
            </Button>
          </div>
        </>
      ) : (
        <Button size="sm" icon="lock" disabled={busy} onClick={() => void create()}>
          {busy ? 'Creating secure link…' : 'Create internet link'}
        </Button>
      )}
      {error && (
        <p role="alert" className="text-[13px] font-medium text-danger-text">
          {error}
        </p>
      )}
      <ShareQrDialog label={`${room.name} display`} url={qrOpen && link ? link.descriptor.observerUrl : null} sensitive={false} onClose={() => setQrOpen(false)} />
    </div>
  );
}
