// The parts of the collaboration screen while a room is shown: connection
// status, the request centre, the room's access, the links, the devices and
// the team chat.

import { useState } from 'react';
import { useStore } from '../../stores/createStore';
import { inboxCount, mediaInbox } from '../../stores/collaboration/mediaInbox';
import { signedMinutes } from '../../stores/collaboration/inboxRules';
import { COLLABORATION_ROLE_LABELS } from '../../collaboration/protocol';
import { COLLABORATION_ANCHORS } from '../../collaboration/sectionLinks';
import { accessWindowHours, expiryHours, inviteText, shareLinks } from '../../collaboration/shareLinks';
import { ShareQrDialog } from '../../collaboration/ShareQrDialog';
import { DecisionButtons, InboxMessage } from '../../collaboration/InboxParts';
import { Button, cx, Section, useCopiedFlag } from '../../ui';
import { CHAT_LIMIT, type RoomScreen } from './useRoomScreen';
import { TEXT } from './roomTexts';
import { DeviceList } from './DeviceList';

type CardState = 'Ready' | 'Check' | 'Unavailable';
const CARD_TONES: Record<CardState, string> = { Ready: 'text-success-text', Check: 'text-warning-text', Unavailable: 'text-danger-text' };

function StatusCard({ title, state, detail }: { title: string; state: CardState; detail: string }) {
  return (
    <li className="rounded-md border border-line p-3">
      <p className="text-xs font-semibold uppercase tracking-wide text-fg-subtle">{title}</p>
      <p className={cx('mt-1 text-sm font-semibold', CARD_TONES[state])}>{state}</p>
      <p className="text-xs text-fg-muted">{detail}</p>
    </li>
  );
}

const timeOf = (ms: number) => new Date(ms).toLocaleTimeString();

export function ConnectionStatus({ screen }: { screen: RoomScreen }) {
  const { room, status, socketOpen, browserOnline } = screen;
  if (!room) return null;
  const local = room.transport === 'local';
  const unavailable = status === 'unavailable';
  return (
    <Section
      title="Connection status"
      actions={
        <Button size="sm" onClick={screen.runCheck}>
          Run connection check
        </Button>
      }
    >
      {screen.lastCheckAt !== null && <p className="text-xs text-fg-muted">Check completed {timeOf(screen.lastCheckAt)}</p>}
      <ul className="grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
        {local || browserOnline ? (
          <StatusCard title="Internet" state="Ready" detail={local ? 'Not required for offline fallback' : 'This computer is online'} />
        ) : (
          <StatusCard title="Internet" state="Check" detail="Connect this computer to the internet" />
        )}
        <StatusCard
          title={local ? 'Local connection' : 'Secure relay'}
          state={unavailable ? 'Unavailable' : socketOpen ? 'Ready' : 'Check'}
          detail={unavailable ? 'Room is no longer available' : socketOpen ? 'Communication is live' : 'Reconnecting automatically'}
        />
        <StatusCard
          title="Private room"
          state={unavailable ? 'Unavailable' : 'Ready'}
          detail={unavailable ? 'Create a new room and links' : `Active · ${accessWindowHours(room.expiresInSeconds)}h access window`}
        />
        <StatusCard title="Operator control" state="Ready" detail="Requests require operator approval" />
      </ul>
      <p className="text-sm text-fg-muted">
        <span className="font-medium text-fg">Last connected</span> {screen.lastOpenAt !== null ? timeOf(screen.lastOpenAt) : 'Waiting for the first connection'}
      </p>
    </Section>
  );
}

export function RequestCentre({ screen }: { screen: RoomScreen }) {
  const inbox = useStore(mediaInbox);
  const count = inboxCount(inbox);
  return (
    <Section
      id={COLLABORATION_ANCHORS.requestCentre}
      title="Operator Request Centre"
      hint="Messages and approval requests"
      actions={<span className="rounded-full bg-surface-2 px-2 py-0.5 text-xs font-semibold text-fg-muted">{count} items</span>}
    >
      {count === 0 ? (
        <p className="text-sm text-fg-muted">No pending requests.</p>
      ) : (
        <ul className="space-y-3">
          {inbox.timingRequests.map((request) => (
            <li key={request.id} className="rounded-md border border-line p-3">
              <p className="text-sm font-medium text-fg">
                {request.requestedBy.displayName} requests {signedMinutes(request.adjustmentMs)} minutes
              </p>
              <p className="text-xs text-fg-muted">The timer has not changed. operator approval is required.</p>
              <DecisionButtons onDecide={(decision) => screen.decide('timing', request.id, decision)} />
            </li>
          ))}
          {inbox.reorderRequests.map((request) => (
            <li key={request.id} className="rounded-md border border-line p-3">
              <p className="text-sm font-medium text-fg">{request.requestedBy.displayName} proposes a new programme order</p>
              <p className="text-xs text-fg-muted">Only upcoming items will move after the operator approves.</p>
              <DecisionButtons onDecide={(decision) => screen.decide('reorder', request.id, decision)} />
            </li>
          ))}
          {inbox.messages.map((message) => (
            <li key={message.id} className="rounded-md border border-line p-3">
              <InboxMessage message={message} heading={`${message.sentBy.displayName} · ${COLLABORATION_ROLE_LABELS[message.sentBy.role]}`} />
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}

export function RoomAccess({ screen }: { screen: RoomScreen }) {
  const { room, status } = screen;
  if (!room) return null;
  const local = room.transport === 'local';
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <div className="rounded-md border border-line p-3">
        <p className="text-xs font-semibold uppercase tracking-wide text-fg-subtle">{local ? 'Session PIN' : 'Remote room'}</p>
        <p className="font-mono text-2xl font-semibold tracking-widest text-fg" data-testid="room-pin">
          {local ? room.pin : 'ANYWHERE'}
        </p>
        <p className="text-xs text-fg-muted">{status === 'unavailable' ? 'Previous links disabled' : `Expires in ${expiryHours(room.expiresInSeconds)} hours`}</p>
      </div>
      <div className="rounded-md border border-line p-3">
        <p className="break-all text-sm text-fg">
          <span className="font-medium">{local ? 'Host' : 'Relay'}</span>: {room.localAddress}
        </p>
        {local ? <DeviceList screen={screen} /> : <p className="mt-2 text-xs text-fg-muted">Connected-device names are intentionally not exposed by the relay</p>}
      </div>
    </div>
  );
}

export function ShareLinks({ screen }: { screen: RoomScreen }) {
  const { room } = screen;
  const { copied, copy: copyText } = useCopiedFlag();
  const [qr, setQr] = useState<{ label: string; url: string } | null>(null);
  if (!room || screen.status === 'unavailable') return null;

  const copy = async (key: string, text: string) => {
    if (!(await copyText(key, text))) screen.setError(TEXT.copyFailed);
  };

  return (
    <section id={COLLABORATION_ANCHORS.links} aria-labelledby="share-links-title" className="space-y-3">
      <h3 id="share-links-title" className="text-sm font-semibold text-fg">
        Share a view
      </h3>
      <ul className="space-y-2">
        {shareLinks(room).map((link) => (
          <li key={link.label} className="rounded-md border border-line p-3">
            <p className="text-sm font-medium text-fg">{link.label}</p>
            <p className="break-all font-mono text-xs text-fg-muted" data-testid={`link-${link.label}`}>
              {link.url}
            </p>
            <div className="mt-2 flex flex-wrap gap-2">
              <Button size="sm" icon={copied === `link:${link.label}` ? 'check' : undefined} aria-label={`Copy ${link.label} link`} onClick={() => void copy(`link:${link.label}`, link.url)}>
                {copied === `link:${link.label}` ? 'Copied' : 'Copy link'}
              </Button>
              <Button size="sm" aria-label={`Show ${link.label} QR code`} onClick={() => setQr(link)}>
                QR code
              </Button>
              <Button
                size="sm"
                icon={copied === `invite:${link.label}` ? 'check' : undefined}
                aria-label={`Copy ${link.label} invite`}
                onClick={() => void copy(`invite:${link.label}`, inviteText(link.label, link.url, room))}
              >
                Copy invite
              </Button>
            </div>
          </li>
        ))}
      </ul>
      {room.transport === 'local' && <p className="text-xs text-fg-muted">Quiz Coordinator links need an internet room: the local join page shows the audience countdown only.</p>}
      <ShareQrDialog label={qr?.label ?? null} url={qr?.url ?? null} onClose={() => setQr(null)} />
    </section>
  );
}

export function TeamChat({ screen }: { screen: RoomScreen }) {
  const [text, setText] = useState('');
  const badge = screen.status === 'unavailable' ? 'Room expired' : screen.socketOpen ? 'Chat online' : 'Reconnecting';
  const canSend = screen.socketOpen && text.trim() !== '';
  const submit = () => {
    if (!canSend) return;
    if (screen.sendMessage(text)) setText('');
  };
  return (
    <Section
      id={COLLABORATION_ANCHORS.teamCommunication}
      title="Team communication"
      hint="Live chat with the operator, event lead and coordinator"
      actions={<span className="rounded-full bg-surface-2 px-2 py-0.5 text-xs font-semibold text-fg-muted">{badge}</span>}
    >
      {screen.chat.length === 0 ? (
        <p className="text-sm text-fg-muted">No messages yet.</p>
      ) : (
        <ul className="space-y-2" aria-label="Team messages">
          {screen.chat.map((message) => (
            <li key={message.id} className="text-sm">
              <span className="font-semibold text-fg">{COLLABORATION_ROLE_LABELS[message.sentBy.role]}</span>{' '}
              <span className="whitespace-pre-wrap break-words text-fg-muted">{message.text}</span>
            </li>
          ))}
        </ul>
      )}
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <input
          aria-label="Message to the event team"
          className="h-9 min-w-0 flex-1 rounded-md border border-line-strong bg-surface px-3 text-sm text-fg"
          maxLength={CHAT_LIMIT}
          placeholder="Type a message to the event team…"
          value={text}
          onChange={(event) => setText(event.target.value.slice(0, CHAT_LIMIT))}
        />
        <Button type="submit" variant="primary" disabled={!canSend}>
          Send message
        </Button>
      </form>
      <p className="text-xs text-fg-muted">Messages are limited to 280 characters and stay within this live room.</p>
    </Section>
  );
}
