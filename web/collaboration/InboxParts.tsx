// Pieces the notification card, the Team requests panel and the request
// centre share: the approve/decline pair and a team message with "Done".

import { Button } from '../ui';
import { mediaInbox } from '../stores/collaboration/mediaInbox';
import type { OperationalMessage } from './protocol';

export function DecisionButtons({ onDecide, approveLabel = 'Approve' }: { onDecide: (decision: 'approve' | 'decline') => void; approveLabel?: string }) {
  return (
    <div className="mt-2 flex gap-2">
      <Button size="sm" variant="primary" onClick={() => onDecide('approve')}>
        {approveLabel}
      </Button>
      <Button size="sm" onClick={() => onDecide('decline')}>
        Decline
      </Button>
    </div>
  );
}

/** A message from the team, with "Done" to put it away; `heading` names the sender. */
export function InboxMessage({ message, heading }: { message: OperationalMessage; heading: string }) {
  return (
    <>
      <p className="text-xs font-semibold text-fg-muted">{heading}</p>
      <p className="whitespace-pre-wrap break-words text-sm text-fg">{message.text}</p>
      <Button size="sm" variant="ghost" className="mt-1" onClick={() => mediaInbox.dismissMessage(message.id)}>
        Done
      </Button>
    </>
  );
}
