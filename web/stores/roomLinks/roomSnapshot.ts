// What an internet display link shows: a timer room as the room snapshot the
// relay hands to its viewers. The viewer page draws the countdown from the
// absolute end time while the room runs and from the remaining time while it
// stands still, and takes the room name as its heading.

import { createCollaborationEnvelope, type CollaborationEnvelope, type CollaborationSnapshot } from '../../collaboration/protocol';
import { roomRemaining, type TimerRoom } from '../roomsModel';

export function roomSnapshot(room: TimerRoom, sessionId: string, now: number): CollaborationSnapshot {
  const { timer } = room;
  const running = timer.endsAt !== null;
  return {
    sessionId,
    roomName: room.name,
    hostNowMs: now,
    // Rises with the clock, so a later snapshot always carries a higher revision.
    revision: Math.max(1, Math.round(room.createdAt + now / 1000)),
    timer: {
      programmeId: null,
      programmeItemId: room.id,
      programmeItemTitle: room.name,
      hostNowMs: now,
      startedAtMs: null,
      pausedAtMs: timer.started && !running ? now : null,
      endsAtMs: timer.endsAt,
      durationMs: timer.durationSeconds * 1000,
      remainingMs: roomRemaining(timer, now) * 1000,
      adjustmentMs: 0,
      running,
      projectedFinishMs: timer.endsAt,
      revision: Math.max(1, Math.round(now / 1000)),
    },
    devices: [],
    pendingRequests: [],
    recentMessages: [],
  };
}

export function roomSnapshotEnvelope(room: TimerRoom, sessionId: string, senderDeviceId: string, now: number): CollaborationEnvelope {
  return createCollaborationEnvelope(sessionId, senderDeviceId, { type: 'snapshot', snapshot: roomSnapshot(room, sessionId, now) }, now);
}
