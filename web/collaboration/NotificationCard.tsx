// The floating card that brings the newest request or message to the
// operator on any screen, so they can answer without leaving the console.

import { useNavigate } from '@tanstack/react-router';
import { useStore, type ReadableStore } from '../stores/createStore';
import { requestDecision } from '../stores/collaboration/currentRoom';
import { mediaInbox } from '../stores/collaboration/mediaInbox';
import { signedMinutes } from '../stores/collaboration/inboxRules';
import { Button, IconButton } from '../ui';
import { DecisionButtons } from './InboxParts';
import { newestInboxEntry } from './inboxText';
import { COLLABORATION_ROLE_LABELS } from './protocol';
import type { BridgeState } from './roomBridge';
import { showTeamCommunication } from './sectionLinks';

export function NotificationCard({ bridge }: { bridge: ReadableStore<BridgeState> }) {
  const { room, online } = useStore(bridge);
  const entry = newestInboxEntry(useStore(mediaInbox));
  const navigate = useNavigate();
  if (!room || !entry) return null;

  const heading = entry.kind === 'reorder' ? 'Programme change request' : entry.kind === 'timing' ? 'Timing request' : 'New team message';
  return (
    <section
      aria-label={heading}
      aria-live="polite"
      data-testid="collaboration-notification"
      className="fixed bottom-5 right-5 z-40 w-[22rem] max-w-[calc(100vw-2.5rem)] rounded-lg border border-line bg-surface p-4 shadow-xl"
    >
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <h2 className="text-sm font-semibold text-fg">{heading}</h2>
          <p className={online ? 'text-xs text-success-text' : 'text-xs text-warning-text'}>{online ? 'Communication online' : 'Reconnecting…'}</p>
        </div>
        {entry.kind === 'message' && (
          <IconButton icon="close" size="sm" variant="ghost" label="Dismiss notification" onClick={() => mediaInbox.dismissMessage(entry.message.id)} />
        )}
      </div>
      {entry.kind === 'reorder' && (
        <>
          <p className="mt-2 text-sm font-medium text-fg">{entry.request.requestedBy.displayName} proposes a new order</p>
          <p className="mt-1 text-xs text-fg-muted">Only upcoming items will move. The current item and event history stay unchanged.</p>
          <DecisionButtons approveLabel="Approve order" onDecide={(decision) => requestDecision({ kind: 'reorder', requestId: entry.request.id, decision })} />
        </>
      )}
      {entry.kind === 'timing' && (
        <>
          <p className="mt-2 text-sm font-medium text-fg">
            {entry.request.requestedBy.displayName} requests {signedMinutes(entry.request.adjustmentMs)} minutes
          </p>
          <p className="mt-1 text-xs text-fg-muted">No timer change happens until the operator approves it.</p>
          <DecisionButtons approveLabel="Approve once" onDecide={(decision) => requestDecision({ kind: 'timing', requestId: entry.request.id, decision })} />
        </>
      )}
      {entry.kind === 'message' && (
        <>
          <p className="mt-2 text-xs font-medium text-fg-muted">{COLLABORATION_ROLE_LABELS[entry.message.sentBy.role]}</p>
          <p className="mt-1 whitespace-pre-wrap break-words text-sm text-fg">{entry.message.text}</p>
          <Button size="sm" className="mt-3" onClick={() => showTeamCommunication(navigate)}>
            View message
          </Button>
        </>
      )}
    </section>
  );
}
