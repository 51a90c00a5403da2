// What an incoming room frame means for the operator's console: parsed,
// checked as an envelope of this room, and read into one of the few things
// the console acts on. Everything else is ignored.

import { readMessage, readReorderRequest, readTimingRequest } from '../stores/collaboration/payloadReaders';
import { isCollaborationEnvelope, type OperationalMessage, type ProgrammeReorderRequest, type TimingRequest } from './protocol';
import { isRecord } from '../formats/records';
import { INBOX_LIMITS, upsertNewest } from '../stores/collaboration/inboxRules';

export type IncomingFrame =
  | { kind: 'request-snapshot' }
  | { kind: 'message'; message: OperationalMessage }
  | { kind: 'timing-request'; request: TimingRequest }
  | { kind: 'reorder-request'; request: ProgrammeReorderRequest }
  | { kind: 'snapshot'; pendingRequests: TimingRequest[]; recentMessages: OperationalMessage[] };

/** Bigger frames are not requests a phone could have sent. */
const MAX_FRAME_CHARS = 256 * 1024;

export function readIncomingFrame(data: unknown, sessionId: string): IncomingFrame | null {
  if (typeof data !== 'string' || data.length > MAX_FRAME_CHARS) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isCollaborationEnvelope(parsed) || parsed.sessionId !== sessionId) return null;
  const payload = parsed.payload as Record<string, unknown>;
  switch (payload.type) {
    case 'request-snapshot':
      return { kind: 'request-snapshot' };
    case 'operational-message': {
      const message = readMessage(payload.message);
      return message ? { kind: 'message', message } : null;
    }
    case 'timing-request': {
      const request = readTimingRequest(payload.request);
      return request ? { kind: 'timing-request', request } : null;
    }
    case 'programme-reorder-request': {
      const request = readReorderRequest(payload.request);
      return request ? { kind: 'reorder-request', request } : null;
    }
    case 'snapshot': {
      const snapshot = payload.snapshot;
      if (!isRecord(snapshot)) return null;
      const list = (value: unknown) => (Array.isArray(value) ? value.slice(0, 50) : []);
      return {
        kind: 'snapshot',
        pendingRequests: list(snapshot.pendingRequests).map(readTimingRequest).filter((entry): entry is TimingRequest => entry !== null),
        recentMessages: list(snapshot.recentMessages).map(readMessage).filter((entry): entry is OperationalMessage => entry !== null),
      };
    }
    default:
      return null;
  }
}

/** Keeps a chat list: an equal id is replaced and moves to the end; the newest 20 stay. */
export const withMessage = (list: readonly OperationalMessage[], message: OperationalMessage): OperationalMessage[] =>
  upsertNewest(list, message, INBOX_LIMITS.messages).list;
