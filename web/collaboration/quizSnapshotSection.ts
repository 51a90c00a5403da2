// The quiz's part of the room snapshot. The room sends a quiz section only
// while a quiz with at least one question exists; this module is the one
// place the snapshot reads the quiz from, so the quiz store plugs in here:
//
// - `quizSnapshotSection()` answers the section built from the quiz state
//   (or null without a quiz or without questions);
// - `quizUpdatedAt()` answers the quiz state's `updatedAt`, which triggers a
//   new snapshot when it changes;
// - `subscribeQuizForSnapshots()` calls back after every quiz change.
//
// Until the quiz store exists in this build, there is no section.

import type { SnapshotQuiz } from './protocol';

export function quizSnapshotSection(): SnapshotQuiz | null {
  return null;
}

export function quizUpdatedAt(): number | null {
  return null;
}

export function subscribeQuizForSnapshots(_listener: () => void): () => void {
  return () => undefined;
}
