// The Team requests panel of the live consoles: every pending request with
// Approve and Decline, and the newest team messages, so the operator can
// answer without leaving the timer.

import { useNavigate } from '@tanstack/react-router';
import { accountStore } from '../stores/account';
import { useStore } from '../stores/createStore';
import { requestDecision } from '../stores/collaboration/currentRoom';
import { inboxCount, mediaInbox } from '../stores/collaboration/mediaInbox';
import { Button, Card } from '../ui';
import { DecisionButtons, InboxMessage } from './InboxParts';
import { attentionText, timingLine } from './inboxText';
import { COLLABORATION_ANCHORS, openCollaborationSection } from './sectionLinks';

const SHOWN_MESSAGES = 3;

export function TeamRequestsPanel() {
  const inbox = useStore(mediaInbox);
  const navigate = useNavigate();
  const count = inboxCount(inbox);
  const waitingRequests = inbox.timingRequests.length + inbox.reorderRequests.length;
  const shownMessages = inbox.messages.slice(-SHOWN_MESSAGES).reverse();
  const earlier = inbox.messages.length - shownMessages.length;

  return (
    <Card className="p-4" data-testid="team-requests">
      <section aria-labelledby="team-requests-heading">
        <div className="flex items-center justify-between gap-2">
          <div>
            <h2 id="team-requests-heading" className="text-sm font-semibold text-fg">
              Team requests
            </h2>
            <p className="text-xs text-fg-muted">{attentionText(count)}</p>
          </div>
          <span
            aria-label={`${count} waiting`}
            className={count > 0 ? 'rounded-full bg-accent px-2 py-0.5 text-xs font-semibold text-accent-fg' : 'rounded-full bg-surface-2 px-2 py-0.5 text-xs font-semibold text-fg-muted'}
          >
            {count}
          </span>
        </div>

        {count === 0 ? (
          <p className="mt-3 text-xs text-fg-muted">New messages and approval requests will appear here while you operate the timer.</p>
        ) : (
          <ul className="mt-3 space-y-2">
            {inbox.timingRequests.map((request) => (
              <li key={request.id} className="rounded-md border border-line p-2">
                <p className="text-sm font-medium text-fg">{timingLine(request)}</p>
                <DecisionButtons onDecide={(decision) => requestDecision({ kind: 'timing', requestId: request.id, decision })} />
              </li>
            ))}
            {inbox.reorderRequests.map((request) => (
              <li key={request.id} className="rounded-md border border-line p-2">
                <p className="text-sm font-medium text-fg">{request.requestedBy.displayName} proposes a new order</p>
                <DecisionButtons onDecide={(decision) => requestDecision({ kind: 'reorder', requestId: request.id, decision })} />
              </li>
            ))}
            {shownMessages.map((message) => (
              <li key={message.id} className="rounded-md border border-line p-2">
                <InboxMessage message={message} heading={message.sentBy.displayName} />
              </li>
            ))}
          </ul>
        )}
        {earlier > 0 && <p className="mt-2 text-xs text-fg-muted">+{earlier} earlier messages in the Request Centre</p>}
        {waitingRequests > 0 && <p className="mt-2 text-xs text-fg-muted">Changes happen only after the operator approves. An internet connection is required.</p>}
        <Button size="sm" variant="ghost" className="mt-2" onClick={() => openCollaborationSection(navigate, COLLABORATION_ANCHORS.requestCentre)}>
          Open full Request Centre
        </Button>
      </section>
    </Card>
  );
}

/** The panel as the live consoles place it: only while collaboration is available (signed in). */
export function TeamRequestsSlot() {
  const signedIn = useStore(accountStore, (state) => state.mode === 'authenticated');
  return signedIn ? <TeamRequestsPanel /> : null;
}
