// Texts the inbox's requests are shown with, shared by the card, the Team
// requests panel and the request centre.

import { signedMinutes } from '../stores/collaboration/inboxRules';
import type { MediaInboxState } from '../stores/collaboration/mediaInbox';
import type { OperationalMessage, ProgrammeReorderRequest, TimingRequest } from './protocol';

export type NewestInboxEntry =
  | { kind: 'reorder'; request: ProgrammeReorderRequest }
  | { kind: 'timing'; request: TimingRequest }
  | { kind: 'message'; message: OperationalMessage };

/** What the notification card shows: a reorder request first, then a timing request, then a message. */
export function newestInboxEntry(inbox: MediaInboxState): NewestInboxEntry | null {
  const reorder = inbox.reorderRequests[inbox.reorderRequests.length - 1];
  if (reorder) return { kind: 'reorder', request: reorder };
  const timing = inbox.timingRequests[inbox.timingRequests.length - 1];
  if (timing) return { kind: 'timing', request: timing };
  const message = inbox.messages[inbox.messages.length - 1];
  return message ? { kind: 'message', message } : null;
}

/** "Sam: +5 minutes". */
export const timingLine = (request: TimingRequest) => `${request.requestedBy.displayName}: ${signedMinutes(request.adjustmentMs)} minutes`;

/** "1 item needs attention", "3 items need attention", or "Nothing waiting". */
export function attentionText(count: number): string {
  if (count === 0) return 'Nothing waiting';
  return `${count}${count === 1 ? ' item needs attention' : ' items need attention'}`;
}
