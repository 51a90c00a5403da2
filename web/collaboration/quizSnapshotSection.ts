// The quiz's part of the room snapshot: the one place the snapshot reads the
// quiz from. The room sends a quiz section only while the quiz has at least
// one question, and the section never carries the correct option.
//
// - `quizSnapshotSection()` answers the section built from the quiz state
//   (or null without questions);
// - `quizUpdatedAt()` answers the quiz state's `updatedAt`, which triggers a
//   new snapshot when it changes;
// - `subscribeQuizForSnapshots()` calls back after every quiz change.

import { buildQuizCollaborationSection } from '../stores/quiz/collaborationSection';
import { getQuiz, quizStore } from '../stores/quiz/quizStore';
import type { SnapshotQuiz } from './protocol';

export function quizSnapshotSection(): SnapshotQuiz | null {
  return buildQuizCollaborationSection(getQuiz()) ?? null;
}

export function quizUpdatedAt(): number | null {
  const quiz = getQuiz();
  return quiz.slides.length === 0 ? null : quiz.updatedAt;
}

export function subscribeQuizForSnapshots(listener: () => void): () => void {
  return quizStore.subscribe(listener);
}
