// The one definition of the collaboration room protocol for the web UI: the
// envelope every device sends over the room's WebSocket, the fourteen message
// types and their payloads, and the envelope builder and check.

import { randomUuid } from '../stores/ids';
import { isRecord } from '../formats/records';

export const COLLABORATION_MARKER = 'collaboration';
export const COLLABORATION_PROTOCOL_VERSION = 1;

/** The fourteen message type names, in protocol order. */
export const COLLABORATION_MESSAGE_TYPES = [
  'join',
  'joined',
  'snapshot',
  'request-snapshot',
  'timing-request',
  'timing-decision',
  'operational-message',
  'programme-reorder-request',
  'programme-reorder-decision',
  'heartbeat',
  'heartbeat-ack',
  'access-revoked',
  'session-ended',
  'error',
] as const;

export type CollaborationMessageType = (typeof COLLABORATION_MESSAGE_TYPES)[number];

/** Role names of the room's join links. */
export type CollaborationRole = 'media' | 'pastor' | 'protocol' | 'observer';

/** How each role is named to people. */
export const COLLABORATION_ROLE_LABELS: Record<CollaborationRole, string> = {
  media: 'Operator',
  pastor: 'Event Lead',
  protocol: 'Coordinator',
  observer: 'Audience Display',
};

export interface ParticipantRef {
  deviceId: string;
  displayName: string;
  role: CollaborationRole;
}

export interface TimerSnapshot {
  programmeId: string | null;
  programmeItemId: string | null;
  programmeItemTitle: string;
  hostNowMs: number;
  startedAtMs: number | null;
  pausedAtMs: number | null;
  endsAtMs: number | null;
  durationMs: number;
  remainingMs: number;
  adjustmentMs: number;
  running: boolean;
  projectedFinishMs: number | null;
  revision: number;
}

export type SnapshotItemStatus = 'upcoming' | 'current' | 'completed' | 'skipped' | 'not-run';

export interface SnapshotProgramme {
  id: string;
  name: string;
  currentItemId: string | null;
  items: Array<{ id: string; title: string; durationSeconds: number; status: SnapshotItemStatus }>;
}

export type QuizAnswerStatus = 'waiting' | 'selected' | 'locked' | 'revealed-correct' | 'revealed-incorrect';

export interface SnapshotQuiz {
  name: string;
  phase: string;
  currentQuestionNumber: number;
  totalQuestions: number;
  prompt: string;
  options: string[];
  activeParticipantName: string;
  selectedAnswerLabel: 'A' | 'B' | 'C' | 'D' | null;
  answerStatus: QuizAnswerStatus;
  leaderboard: Array<{ name: string; score: number }>;
  usedQuestionNumbers: number[];
  availableQuestionNumbers: number[];
}

export interface CollaborationSnapshot {
  sessionId: string;
  roomName: string;
  hostNowMs: number;
  revision: number;
  timer: TimerSnapshot;
  programme?: SnapshotProgramme;
  quiz?: SnapshotQuiz;
  devices: never[];
  pendingRequests: TimingRequest[];
  recentMessages: OperationalMessage[];
}

export interface TimingRequest {
  id: string;
  sessionId: string;
  programmeItemId: string | null;
  type: 'adjust-time' | 'wrap-up';
  adjustmentMs: number;
  note: string;
  requestedBy: ParticipantRef;
  requestedAtMs: number;
  status: 'pending';
}

export interface OperationalMessage {
  id: string;
  sessionId: string;
  programmeItemId: string | null;
  text: string;
  urgent: boolean;
  requiresAcknowledgement: boolean;
  sentBy: ParticipantRef;
  sentAtMs: number;
}

export interface ProgrammeReorderRequest {
  id: string;
  sessionId: string;
  orderedItemIds: string[];
  requestedBy: ParticipantRef;
  status: 'pending';
}

/** What the operator answers; the local room also lets "counter" through. */
export type CollaborationDecision = 'approve' | 'decline' | 'counter';

export type CollaborationPayload =
  | { type: 'snapshot'; snapshot: CollaborationSnapshot }
  | { type: 'request-snapshot' }
  | { type: 'timing-request'; request: TimingRequest }
  | { type: 'timing-decision'; requestId: string; decision: CollaborationDecision }
  | { type: 'operational-message'; message: OperationalMessage }
  | { type: 'programme-reorder-request'; request: ProgrammeReorderRequest }
  | { type: 'programme-reorder-decision'; requestId: string; decision: CollaborationDecision }
  | { type: 'heartbeat' }
  | { type: 'session-ended' }
  | { type: 'join' | 'joined' | 'heartbeat-ack' | 'access-revoked' | 'error'; [field: string]: unknown };

export interface CollaborationEnvelope<P extends CollaborationPayload = CollaborationPayload> {
  morvanta: typeof COLLABORATION_MARKER;
  protocolVersion: typeof COLLABORATION_PROTOCOL_VERSION;
  messageId: string;
  sessionId: string;
  senderDeviceId: string;
  sentAtMs: number;
  payload: P;
}

/** The local room's announcement that a device lost its access (not an envelope). */
export interface AccessRevokedControl {
  morvanta: 'control';
  type: 'access-revoked';
  deviceId: string;
}

/** The room descriptor that the native host or the relay answers. */
export interface RoomDescriptor {
  transport: 'local' | 'cloud';
  sessionId: string;
  port: number;
  localAddress: string;
  mediaUrl: string;
  protocolUrl: string;
  pastorUrl: string;
  observerUrl: string;
  expiresInSeconds: number;
  pin: string;
  mediaSocketUrl: string;
}

/** A fresh envelope around `payload`, stamped now with a new message id. */
export function createCollaborationEnvelope<P extends CollaborationPayload>(
  sessionId: string,
  senderDeviceId: string,
  payload: P,
  now: number = Date.now(),
): CollaborationEnvelope<P> {
  return {
    morvanta: COLLABORATION_MARKER,
    protocolVersion: COLLABORATION_PROTOCOL_VERSION,
    messageId: randomUuid(),
    sessionId,
    senderDeviceId,
    sentAtMs: now,
    payload,
  };
}

const MESSAGE_TYPE_SET: ReadonlySet<string> = new Set(COLLABORATION_MESSAGE_TYPES);

function isLongString(value: unknown): value is string {
  return typeof value === 'string' && value.length >= 8;
}

/**
 * True for a parsed frame that has the envelope's shape. Payload fields
 * beyond `type` are not checked here; callers read them defensively.
 */
export function isCollaborationEnvelope(value: unknown): value is CollaborationEnvelope {
  if (!isRecord(value)) return false;
  if (value.morvanta !== COLLABORATION_MARKER || value.protocolVersion !== COLLABORATION_PROTOCOL_VERSION) return false;
  if (!isLongString(value.messageId) || !isLongString(value.sessionId) || !isLongString(value.senderDeviceId)) return false;
  if (typeof value.sentAtMs !== 'number' || !Number.isFinite(value.sentAtMs)) return false;
  const payload = value.payload;
  return isRecord(payload) && typeof payload.type === 'string' && MESSAGE_TYPE_SET.has(payload.type);
}

/** True for the local room's revocation notice. */
export function isAccessRevokedControl(value: unknown): value is AccessRevokedControl {
  return isRecord(value) && value.morvanta === 'control' && value.type === 'access-revoked' && typeof value.deviceId === 'string';
}
