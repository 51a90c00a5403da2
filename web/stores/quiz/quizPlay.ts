// Play operations: turns, the question countdown, answers, scoring, passes,
// lifelines and corrections. Pure like the setup operations: each answers
// the next state, or null when it does not apply.

import {
  LIFELINES,
  activeParticipant,
  clampInt,
  cleanText,
  currentSlide,
  optionLetter,
  slideHeadline,
  timerRemaining,
  type LifelineType,
  type PassScoringMode,
  type QuizResult,
  type QuizState,
} from './quizModel';
import { freshTimer, pausedTimer, type OpContext } from './quizSetup';

/** Answers in play cleared: no selection, lock, reveal or lifeline on screen. */
const clearedAnswer = { selectedAnswer: null, answerLocked: false, answerRevealed: false, lifelineState: null } as const;

// ---------------------------------------------------------------------------
// Choosing the question

export function select(state: QuizState, index: number): QuizState | null {
  if (state.gameEnded || state.slides.length === 0 || !Number.isFinite(index)) return null;
  const currentIndex = clampInt(index, 0, state.slides.length - 1);
  const count = state.participants.length;
  let activeParticipantId = state.activeParticipantId;
  if (state.format === 'rotation') activeParticipantId = state.participants[currentIndex % count].id;
  else if (state.format === 'random') activeParticipantId = state.participants[state.usedSlideIds.length % count].id;
  return {
    ...state,
    ...clearedAnswer,
    currentIndex,
    activeParticipantId,
    timer: freshTimer(state.slides[currentIndex]),
    bonusAttempt: false,
    audienceView: 'question',
  };
}

export const previous = (state: QuizState) => select(state, state.currentIndex - 1);
export const next = (state: QuizState) => select(state, state.currentIndex + 1);

export const unusedIndexes = (state: QuizState): number[] =>
  state.slides.flatMap((slide, index) => (state.usedSlideIds.includes(slide.id) ? [] : [index]));

export function selectRandomUnused(state: QuizState, random: () => number): QuizState | null {
  const unused = unusedIndexes(state);
  if (unused.length === 0) return null;
  return select(state, unused[Math.min(unused.length - 1, Math.floor(random() * unused.length))]);
}

// ---------------------------------------------------------------------------
// The question countdown

export function start(state: QuizState, now: number): QuizState | null {
  const slide = currentSlide(state);
  if (!slide || state.gameEnded || state.timer.endsAt !== null) return null;
  const seconds = state.timer.started ? state.timer.storedRemaining : slide.durationSeconds;
  return { ...state, timer: { storedRemaining: seconds, endsAt: now + seconds * 1000, started: true } };
}

export function pause(state: QuizState, now: number): QuizState | null {
  return state.timer.endsAt === null ? null : { ...state, timer: pausedTimer(state.timer, now) };
}

export function resetTimer(state: QuizState): QuizState {
  return { ...state, timer: freshTimer(currentSlide(state)) };
}

// ---------------------------------------------------------------------------
// Answers

export function selectAnswer(state: QuizState, index: number): QuizState | null {
  const slide = currentSlide(state);
  if (!slide || state.gameEnded || state.answerLocked || state.answerRevealed) return null;
  if (!Number.isInteger(index) || index < 0 || index >= slide.options.length) return null;
  return { ...state, selectedAnswer: index };
}

export function clearAnswer(state: QuizState): QuizState | null {
  if (state.answerLocked || state.answerRevealed || state.selectedAnswer === null) return null;
  return { ...state, selectedAnswer: null };
}

export function lockAnswer(state: QuizState, now: number): QuizState | null {
  if (state.gameEnded || state.selectedAnswer === null || state.answerLocked) return null;
  return { ...state, answerLocked: true, timer: pausedTimer(state.timer, now) };
}

/** Points for a correct answer on a passed question worth `points`. */
export function passPoints(mode: PassScoringMode, value: number, points: number): number {
  const p = Math.max(0, Math.round(points));
  switch (mode) {
    case 'full':
      return p;
    case 'half':
      return Math.round(p / 2);
    case 'percentage':
      return Math.round((p * clampInt(value, 0, 100)) / 100);
    case 'fixed':
      return Math.max(0, Math.round(value));
    default:
      return 0;
  }
}

export interface Revealed {
  state: QuizState;
  result: QuizResult;
}

export function revealAnswer(state: QuizState, ctx: OpContext): Revealed | null {
  const slide = currentSlide(state);
  const participant = activeParticipant(state);
  if (state.gameEnded || !slide || !state.answerLocked || state.answerRevealed || !participant || state.selectedAnswer === null) return null;
  const selected = state.selectedAnswer;
  const correct = selected === slide.correctIndex;
  const duplicate = state.results.some((r) => r.slideId === slide.id && r.participantId === participant.id && r.bonus === state.bonusAttempt);
  const points = Math.max(0, Math.round(slide.points));
  const awarded = !correct || duplicate ? 0 : state.bonusAttempt ? passPoints(state.passScoringMode, state.passScoringValue, points) : points;
  const result: QuizResult = {
    id: ctx.uuid(),
    slideId: slide.id,
    participantId: participant.id,
    participantName: participant.name,
    questionNumber: state.currentIndex + 1,
    correct,
    bonus: state.bonusAttempt,
    pointsAwarded: awarded,
    createdAt: ctx.now,
    questionPrompt: slideHeadline(slide),
    selectedLabel: optionLetter(selected),
    selectedText: slide.options[selected] || '—',
    correctLabel: optionLetter(slide.correctIndex),
    correctText: slide.options[slide.correctIndex] || '—',
  };
  return {
    result,
    state: {
      ...state,
      answerRevealed: true,
      results: [...state.results, result],
      participants: state.participants.map((p) => (p.id === participant.id ? { ...p, score: p.score + awarded } : p)),
      usedSlideIds: state.usedSlideIds.includes(slide.id) ? state.usedSlideIds : [...state.usedSlideIds, slide.id],
    },
  };
}

// ---------------------------------------------------------------------------
// Passing a missed question

const resultsFor = (state: QuizState, slideId: string) => state.results.filter((r) => r.slideId === slideId);

/** Whether a pass may be made on the current question at all (after its reveal). */
export function canPass(state: QuizState): boolean {
  const slide = currentSlide(state);
  if (!slide || state.gameEnded || !state.answerRevealed || state.passScoringMode === 'off') return false;
  return resultsFor(state, slide.id).filter((r) => r.bonus).length < state.maximumPasses;
}

/** Participants who have not answered the current question yet. */
export function passCandidates(state: QuizState): string[] {
  const slide = currentSlide(state);
  if (!slide) return [];
  const answered = new Set(resultsFor(state, slide.id).map((r) => r.participantId));
  return state.participants.filter((p) => !answered.has(p.id)).map((p) => p.id);
}

export function passQuestionTo(state: QuizState, participantId: string): QuizState | null {
  const slide = currentSlide(state);
  if (!slide || !canPass(state) || !state.participants.some((p) => p.id === participantId)) return null;
  if (!passCandidates(state).includes(participantId)) return null;
  return { ...state, ...clearedAnswer, activeParticipantId: participantId, bonusAttempt: true, timer: freshTimer(slide) };
}

export function passQuestionToNext(state: QuizState): QuizState | null {
  const count = state.participants.length;
  if (count < 2) return null;
  const candidates = new Set(passCandidates(state));
  const from = state.participants.findIndex((p) => p.id === state.activeParticipantId);
  for (let step = 1; step < count; step += 1) {
    const candidate = state.participants[(from + step) % count];
    if (candidates.has(candidate.id)) return passQuestionTo(state, candidate.id);
  }
  return null;
}

// ---------------------------------------------------------------------------
// Lifelines

/** The wrong options a 50/50 hides: all but one, picked by a Fisher–Yates shuffle. */
export function fiftyFiftyHidden(optionCount: number, correctIndex: number, random: () => number): number[] {
  const n = clampInt(optionCount, 2, 6);
  const candidates = Array.from({ length: n }, (_, i) => i).filter((i) => i !== correctIndex);
  for (let i = candidates.length - 1; i > 0; i -= 1) {
    const j = Math.floor(Math.min(0.999999, Math.max(0, random())) * (i + 1));
    [candidates[i], candidates[j]] = [candidates[j], candidates[i]];
  }
  return candidates.slice(0, n - 2);
}

export function useLifeline(state: QuizState, type: LifelineType, helperName: string, random: () => number): QuizState | null {
  const participant = activeParticipant(state);
  const slide = currentSlide(state);
  if (!participant || !slide || state.gameEnded || state.answerRevealed || !LIFELINES.includes(type)) return null;
  if (participant.lifelinesUsed.includes(type)) return null;
  return {
    ...state,
    participants: state.participants.map((p) => (p.id === participant.id ? { ...p, lifelinesUsed: [...p.lifelinesUsed, type] } : p)),
    lifelineState: {
      participantId: participant.id,
      type,
      hiddenOptionIndexes: type === 'fifty-fifty' ? fiftyFiftyHidden(slide.options.length, slide.correctIndex, random) : [],
      audiencePercentages: type === 'ask-audience' ? slide.options.map(() => 0) : null,
      helperName: type === 'nominate-helper' ? cleanText(helperName, 60) : '',
    },
  };
}

export function setAudiencePercentages(state: QuizState, values: readonly number[]): QuizState | null {
  const slide = currentSlide(state);
  const lifeline = state.lifelineState;
  if (!slide || !lifeline || lifeline.type !== 'ask-audience' || values.length !== slide.options.length) return null;
  const percentages = values.map((v) => (Number.isFinite(v) ? clampInt(v, 0, 100) : 0));
  if (percentages.reduce((a, b) => a + b, 0) !== 100) return null;
  return { ...state, lifelineState: { ...lifeline, audiencePercentages: percentages } };
}

// ---------------------------------------------------------------------------
// Corrections

export interface Undone {
  state: QuizState;
  removed: QuizResult;
}

export function undoLastResult(state: QuizState): Undone | null {
  const removed = state.results[state.results.length - 1];
  if (!removed) return null;
  const results = state.results.slice(0, -1);
  const stillUsed = results.some((r) => r.slideId === removed.slideId);
  return {
    removed,
    state: {
      ...state,
      results,
      participants: state.participants.map((p) =>
        p.id === removed.participantId ? { ...p, score: Math.max(0, p.score - removed.pointsAwarded) } : p,
      ),
      usedSlideIds: stillUsed ? state.usedSlideIds : state.usedSlideIds.filter((id) => id !== removed.slideId),
      selectedAnswer: null,
      answerLocked: false,
      answerRevealed: false,
      bonusAttempt: removed.bonus,
    },
  };
}

export function reopenQuestion(state: QuizState, slideId: string): QuizState | null {
  if (!state.slides.some((s) => s.id === slideId)) return null;
  const removed = state.results.filter((r) => r.slideId === slideId);
  const lost = new Map<string, number>();
  for (const r of removed) lost.set(r.participantId, (lost.get(r.participantId) ?? 0) + r.pointsAwarded);
  return {
    ...state,
    usedSlideIds: state.usedSlideIds.filter((id) => id !== slideId),
    results: state.results.filter((r) => r.slideId !== slideId),
    participants: state.participants.map((p) => ({ ...p, score: Math.max(0, p.score - (lost.get(p.id) ?? 0)) })),
  };
}

/** The countdown of the current question in whole seconds for display. */
export const remainingAt = (state: QuizState, now: number): number => timerRemaining(state.timer, now);
