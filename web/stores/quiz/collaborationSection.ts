// The quiz part of a collaboration snapshot: what remote coordinators may
// see. It names the selection and, only once revealed, whether it was
// right; the correct option itself is never sent.

import type { SnapshotQuiz } from '../../collaboration/protocol';
import { activeParticipant, currentSlide, type QuizState } from './quizModel';

const SNAPSHOT_LABELS = ['A', 'B', 'C', 'D'] as const;

function answerStatus(state: QuizState): SnapshotQuiz['answerStatus'] {
  const slide = currentSlide(state);
  if (state.answerRevealed) return slide && state.selectedAnswer === slide.correctIndex ? 'revealed-correct' : 'revealed-incorrect';
  if (state.answerLocked) return 'locked';
  return state.selectedAnswer === null ? 'waiting' : 'selected';
}

/** The section for a snapshot, or undefined while the deck is empty. */
export function buildQuizCollaborationSection(state: QuizState): SnapshotQuiz | undefined {
  if (state.slides.length === 0) return undefined;
  const slide = currentSlide(state);
  const used = new Set(state.usedSlideIds);
  const usedQuestionNumbers: number[] = [];
  const availableQuestionNumbers: number[] = [];
  state.slides.forEach((s, i) => (used.has(s.id) ? usedQuestionNumbers : availableQuestionNumbers).push(i + 1));
  return {
    name: state.name,
    phase: state.phase,
    currentQuestionNumber: state.currentIndex + 1,
    totalQuestions: state.slides.length,
    prompt: slide?.prompt || slide?.title || 'Waiting for a question',
    options: slide ? [...slide.options] : [],
    activeParticipantName: activeParticipant(state)?.name ?? 'Participant',
    selectedAnswerLabel: state.selectedAnswer === null ? null : (SNAPSHOT_LABELS[state.selectedAnswer] ?? null),
    answerStatus: answerStatus(state),
    leaderboard: state.participants.map((p) => ({ name: p.name, score: p.score })),
    usedQuestionNumbers,
    availableQuestionNumbers,
  };
}
