// Building the `snapshot` the operator's console publishes to its room from
// the main timer, the live session and the quiz. Pure: the sources come in,
// the snapshot comes out. The room bridge and the collaboration screen send
// slightly different snapshots (`variant`).

import type { LiveSession } from '../stores/live/liveModel';
import type { TimerState } from '../stores/timerRules';
import type { CollaborationSnapshot, OperationalMessage, SnapshotQuiz, TimingRequest } from './protocol';

export type SnapshotVariant = 'bridge' | 'screen';

export interface SnapshotSources {
  sessionId: string;
  now: number;
  timer: TimerState;
  /** The live-session record in any status, or null. */
  live: LiveSession | null;
  quiz: SnapshotQuiz | null;
  variant: SnapshotVariant;
  /** The screen's most recent pending timing request; the bridge sends none. */
  pendingRequest?: TimingRequest | null;
  recentMessages: readonly OperationalMessage[];
}

export const BRIDGE_ROOM_NAME = 'Tavrelin timer';
export const QUICK_TIMER_NAME = 'Quick Timer';

export function buildSnapshot(sources: SnapshotSources): CollaborationSnapshot {
  const { timer, live, now } = sources;
  const roomName = sources.variant === 'bridge' ? BRIDGE_ROOM_NAME : live ? live.programmeName : QUICK_TIMER_NAME;
  const currentItem = live && live.currentItemId ? live.items.find((item) => item.id === live.currentItemId) ?? null : null;
  const snapshot: CollaborationSnapshot = {
    sessionId: sources.sessionId,
    roomName,
    hostNowMs: now,
    revision: timer.revision,
    timer: {
      programmeId: live ? live.programmeId : null,
      programmeItemId: live ? live.currentItemId : null,
      programmeItemTitle: currentItem ? currentItem.title : sources.variant === 'bridge' ? BRIDGE_ROOM_NAME : QUICK_TIMER_NAME,
      hostNowMs: now,
      startedAtMs: timer.startedAt,
      pausedAtMs: timer.pausedAt,
      endsAtMs: timer.endsAt,
      durationMs: timer.originalDuration * 1000,
      remainingMs: timer.endsAt === null ? timer.storedRemaining * 1000 : timer.endsAt - now,
      adjustmentMs: 0,
      running: timer.endsAt !== null,
      projectedFinishMs: timer.endsAt,
      revision: timer.revision,
    },
    devices: [],
    pendingRequests: sources.variant === 'screen' && sources.pendingRequest ? [sources.pendingRequest] : [],
    recentMessages: [...sources.recentMessages],
  };
  if (live) {
    snapshot.programme = {
      id: live.programmeId,
      name: live.programmeName,
      currentItemId: live.currentItemId,
      items: live.items.map((item) => ({ id: item.id, title: item.title, durationSeconds: item.adjustedDuration, status: item.status })),
    };
  }
  if (sources.quiz) snapshot.quiz = sources.quiz;
  return snapshot;
}
