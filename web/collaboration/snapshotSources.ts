// Where the console's snapshots read their sources: the main timer, the live
// session and the quiz, with the marks that tell when a new snapshot is due.

import { getLiveSession, subscribeLiveSession } from '../stores/live/liveSession';
import { getTimerState, subscribeTimer } from '../stores/timer';
import { quizSnapshotSection, quizUpdatedAt, subscribeQuizForSnapshots } from './quizSnapshotSection';
import { buildSnapshot, type SnapshotVariant } from './snapshot';
import type { CollaborationSnapshot, OperationalMessage, TimingRequest } from './protocol';

/** The timer's revision, the live session's and the quiz's `updatedAt`. */
export interface SnapshotMarks {
  revision: number;
  live: number | null;
  quiz: number | null;
}

export interface SnapshotSourceReader {
  marks(): SnapshotMarks;
  build(input: { sessionId: string; variant: SnapshotVariant; recentMessages: readonly OperationalMessage[]; pendingRequest?: TimingRequest | null }): CollaborationSnapshot;
  /** Calls back after any source changed; answers the unsubscribe function. */
  subscribe(listener: () => void): () => void;
}

export const appSnapshotSources: SnapshotSourceReader = {
  marks: () => ({ revision: getTimerState().revision, live: getLiveSession()?.updatedAt ?? null, quiz: quizUpdatedAt() }),
  build: (input) =>
    buildSnapshot({ ...input, now: Date.now(), timer: getTimerState(), live: getLiveSession(), quiz: quizSnapshotSection() }),
  subscribe(listener) {
    const stops = [subscribeTimer(listener), subscribeLiveSession(listener), subscribeQuizForSnapshots(listener)];
    return () => stops.forEach((stop) => stop());
  },
};
