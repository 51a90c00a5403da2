// Reading the requests and messages that arrive from the room. The envelope
// check only vouches for the envelope; every payload member is read here and
// anything malformed is dropped rather than trusted.

import { isRecord } from '../../formats/records';
import type {
  CollaborationRole,
  OperationalMessage,
  ParticipantRef,
  ProgrammeReorderRequest,
  TimingRequest,
} from '../../collaboration/protocol';

const ROLES: readonly CollaborationRole[] = ['media', 'pastor', 'protocol', 'observer'];

const NAME_LIMIT = 80;
const TEXT_LIMIT = 1_000;
const ID_LIMIT = 128;
/** Twelve hours either way: far beyond any real adjustment. */
const ADJUSTMENT_LIMIT_MS = 12 * 60 * 60 * 1000;
const MAX_ORDERED_IDS = 500;

const text = (value: unknown, limit: number): string | null => (typeof value === 'string' ? value.trim().slice(0, limit) : null);
const id = (value: unknown): string | null => {
  const read = text(value, ID_LIMIT);
  return read ? read : null;
};
const finite = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function readParticipant(value: unknown): ParticipantRef | null {
  if (!isRecord(value)) return null;
  const deviceId = id(value.deviceId);
  const role = ROLES.find((known) => known === value.role);
  if (!deviceId || !role) return null;
  const displayName = text(value.displayName, NAME_LIMIT) || 'Team member';
  return { deviceId, displayName, role };
}

export function readTimingRequest(value: unknown): TimingRequest | null {
  if (!isRecord(value) || value.status !== 'pending') return null;
  const requestId = id(value.id);
  const sessionId = id(value.sessionId);
  const requestedBy = readParticipant(value.requestedBy);
  const adjustment = finite(value.adjustmentMs);
  if (!requestId || !sessionId || !requestedBy || adjustment === null) return null;
  return {
    id: requestId,
    sessionId,
    programmeItemId: id(value.programmeItemId),
    type: value.type === 'wrap-up' ? 'wrap-up' : 'adjust-time',
    adjustmentMs: Math.round(Math.max(-ADJUSTMENT_LIMIT_MS, Math.min(ADJUSTMENT_LIMIT_MS, adjustment))),
    note: text(value.note, TEXT_LIMIT) ?? '',
    requestedBy,
    requestedAtMs: finite(value.requestedAtMs) ?? 0,
    status: 'pending',
  };
}

export function readMessage(value: unknown): OperationalMessage | null {
  if (!isRecord(value)) return null;
  const messageId = id(value.id);
  const sessionId = id(value.sessionId);
  const sentBy = readParticipant(value.sentBy);
  const body = text(value.text, TEXT_LIMIT);
  if (!messageId || !sessionId || !sentBy || !body) return null;
  return {
    id: messageId,
    sessionId,
    programmeItemId: id(value.programmeItemId),
    text: body,
    urgent: value.urgent === true,
    requiresAcknowledgement: value.requiresAcknowledgement === true,
    sentBy,
    sentAtMs: finite(value.sentAtMs) ?? 0,
  };
}

export function readReorderRequest(value: unknown): ProgrammeReorderRequest | null {
  if (!isRecord(value) || value.status !== 'pending' || !Array.isArray(value.orderedItemIds)) return null;
  const requestId = id(value.id);
  const sessionId = id(value.sessionId);
  const requestedBy = readParticipant(value.requestedBy);
  if (!requestId || !sessionId || !requestedBy) return null;
  const orderedItemIds = value.orderedItemIds.slice(0, MAX_ORDERED_IDS).map(id);
  if (orderedItemIds.some((entry) => entry === null)) return null;
  return { id: requestId, sessionId, orderedItemIds: orderedItemIds as string[], requestedBy, status: 'pending' };
}
