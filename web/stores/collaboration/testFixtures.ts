// Small requests and messages for the collaboration tests.

import type { OperationalMessage, ParticipantRef, ProgrammeReorderRequest, TimingRequest } from '../../collaboration/protocol';

export const SESSION = 'room-session-0001';
export const LEAD: ParticipantRef = { deviceId: '11111111-1111-4111-8111-111111111111', displayName: 'Sam', role: 'pastor' };

export const timingRequest = (id: string, adjustmentMs = 300_000): TimingRequest => ({
  id,
  sessionId: SESSION,
  programmeItemId: null,
  type: 'adjust-time',
  adjustmentMs,
  note: '',
  requestedBy: LEAD,
  requestedAtMs: 1,
  status: 'pending',
});

export const message = (id: string, text = 'Mic 2 is down', sentBy: ParticipantRef = LEAD): OperationalMessage => ({
  id,
  sessionId: SESSION,
  programmeItemId: null,
  text,
  urgent: false,
  requiresAcknowledgement: false,
  sentBy,
  sentAtMs: 1,
});

export const reorderRequest = (id: string, orderedItemIds = ['b', 'a']): ProgrammeReorderRequest => ({
  id,
  sessionId: SESSION,
  orderedItemIds,
  requestedBy: LEAD,
  status: 'pending',
});
