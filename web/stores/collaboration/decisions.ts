// Carrying out the operator's answer to a request. The room bridge and the
// collaboration screen each own one runner (each remembers which timing
// requests it applied); both share the one media inbox, so an answer given in
// one place removes the request for both.

import { collaborationActivity, type ActivityDraft } from '../activityEntries';
import type { CollaborationPayload } from '../../collaboration/protocol';
import type { MediaInbox } from './mediaInbox';

export type DecisionOutcome =
  /** Carried out and sent. */
  | 'done'
  /** The request is no longer in the inbox. */
  | 'gone'
  /** The socket is not open: nothing changed, the request stays. */
  | 'offline'
  /** The programme refused the new order; the request was removed without a decision. */
  | 'refused';

export interface DecisionDeps {
  inbox: MediaInbox;
  /** Whether the socket can send now. */
  isOpen(): boolean;
  send(payload: CollaborationPayload): void;
  adjustTimer(seconds: number): boolean;
  reorderUpcoming(orderedItemIds: readonly string[]): boolean;
  record(draft: ActivityDraft): void;
}

export interface DecisionRunner {
  timing(requestId: string, decision: 'approve' | 'decline'): DecisionOutcome;
  reorder(requestId: string, decision: 'approve' | 'decline'): DecisionOutcome;
}

export function createDecisionRunner(deps: DecisionDeps): DecisionRunner {
  const applied = new Set<string>();
  return {
    timing(requestId, decision) {
      const request = deps.inbox.getSnapshot().timingRequests.find((entry) => entry.id === requestId);
      if (!request) return 'gone';
      if (!deps.isOpen()) return 'offline';
      const approved = decision === 'approve';
      if (approved && !applied.has(requestId)) {
        deps.adjustTimer(request.adjustmentMs / 1000);
        applied.add(requestId);
      }
      deps.send({ type: 'timing-decision', requestId, decision });
      deps.inbox.resolveTimingRequest(requestId);
      deps.record(collaborationActivity.timingDecision(request.requestedBy.displayName, approved));
      return 'done';
    },
    reorder(requestId, decision) {
      const request = deps.inbox.getSnapshot().reorderRequests.find((entry) => entry.id === requestId);
      if (!request) return 'gone';
      if (!deps.isOpen()) return 'offline';
      const approved = decision === 'approve';
      if (approved && !deps.reorderUpcoming(request.orderedItemIds)) {
        deps.inbox.resolveReorderRequest(requestId);
        return 'refused';
      }
      deps.send({ type: 'programme-reorder-decision', requestId, decision });
      deps.inbox.resolveReorderRequest(requestId);
      deps.record(collaborationActivity.reorderDecision(request.requestedBy.displayName, approved));
      return 'done';
    },
  };
}
