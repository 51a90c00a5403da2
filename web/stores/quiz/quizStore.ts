// The quiz store: one quiz per account scope, identical in every window
// through the tavrelin-quiz-<scope> channel, whose mirror key is the quiz's
// saved copy. The scope is fixed when the store first loads in a window, so
// signing in or out moves the quiz state over at the next load.

import { recordActivity } from '../activity';
import { quizActivity } from '../activityEntries';
import { createSyncedStore, type SyncedStore } from '../createSyncedStore';
import { randomUuid } from '../ids';
import { fitsInStorage, quizStateKey, readJson } from '../storage';
import { historyEntryFor, saveQuizHistoryEntry } from './quizHistory';
import {
  LIFELINE_NAMES,
  activeParticipant,
  normaliseQuizState,
  type AudienceView,
  type IntroMedia,
  type LifelineType,
  type ParticipantType,
  type PassTarget,
  type QuizAppearance,
  type QuizFormat,
  type QuizState,
} from './quizModel';
import * as play from './quizPlay';
import { currentQuizScope } from './quizScope';
import * as setup from './quizSetup';

export const quizChannel = (scope: string) => `tavrelin-quiz-${scope}`;

/** Normalised, with the next revision and a change time never earlier than the last. */
export function commitQuiz(current: QuizState, next: QuizState, now: number): QuizState {
  return normaliseQuizState({ ...next, revision: current.revision + 1, updatedAt: Math.max(now, current.updatedAt) });
}

/** A received state is taken unless it changed earlier than the one held. */
export function acceptQuizState(current: QuizState, received: unknown): QuizState | null {
  if (typeof received !== 'object' || received === null) return null;
  const updatedAt = (received as { updatedAt?: unknown }).updatedAt;
  if (typeof updatedAt !== 'number' || !Number.isFinite(updatedAt) || updatedAt < current.updatedAt) return null;
  return normaliseQuizState(received);
}

let scope = '';

function makeStore(): SyncedStore<QuizState> {
  scope = currentQuizScope();
  return createSyncedStore<QuizState>({
    channel: quizChannel(scope),
    mirrorKey: quizStateKey(scope),
    load: () => normaliseQuizState(readJson(quizStateKey(scope))),
    accept: acceptQuizState,
    answer: (state) => state,
  });
}

export let quizStore = makeStore();

export const getQuiz = (): QuizState => quizStore.getSnapshot();
export const quizScopeInUse = (): string => scope;

const context = (): setup.OpContext => ({ now: Date.now(), uuid: randomUuid, random: Math.random });

function commit(next: QuizState | null): boolean {
  if (!next) return false;
  quizStore.commit(commitQuiz(quizStore.getSnapshot(), next, Date.now()));
  return true;
}

const apply = (op: (state: QuizState) => QuizState | null) => commit(op(getQuiz()));

// ---------------------------------------------------------------------------
// Setup

export const rename = (name: string) => apply((s) => setup.rename(s, name));
export const configure = (type: ParticipantType, format: QuizFormat) => apply((s) => setup.configure(s, type, format));
export const configurePassScoring = (mode: string, value?: number) => apply((s) => setup.configurePassScoring(s, mode, value ?? s.passScoringValue));
export const configurePassing = (target: PassTarget, maximum: number) => apply((s) => setup.configurePassing(s, target, maximum));
export const addParticipant = () => apply((s) => setup.addParticipant(s, context()));
export const renameParticipant = (id: string, name: string) => apply((s) => setup.renameParticipant(s, id, name));
export const removeParticipant = (id: string) => apply((s) => setup.removeParticipant(s, id));
export const assignParticipant = (id: string) => apply((s) => setup.assignParticipant(s, id));
export const showAudienceView = (view: AudienceView) => apply((s) => setup.showAudienceView(s, view));
export const showParticipantPerformance = (id: string) => apply((s) => setup.showParticipantPerformance(s, id));
/**
 * Whether the quiz would still fit in local storage with this media in it.
 * Checked before large media is taken, since a refused write would leave it
 * only in this window's memory.
 */
export function quizFitsWith(patch: { introMedia?: IntroMedia; appearance?: Partial<QuizAppearance> }): boolean {
  const state = getQuiz();
  const next = { ...state, ...patch, appearance: { ...state.appearance, ...patch.appearance } };
  return fitsInStorage({ [quizStateKey(scope)]: JSON.stringify(next).length });
}

export const setIntroMedia = (media: IntroMedia | null) => apply((s) => setup.setIntroMedia(s, media));
export const updateIntroMedia = (patch: Partial<IntroMedia>) => apply((s) => setup.updateIntroMedia(s, patch));
export const updateAppearance = (patch: Partial<QuizAppearance>) => apply((s) => setup.updateAppearance(s, patch));
export const addSlide = () => apply((s) => setup.addSlide(s, context()));
export const replaceSlides = (slides: readonly unknown[], name?: string) => apply((s) => setup.replaceSlides(s, slides, name));
export const updateSlide = (id: string, patch: setup.SlidePatch) => apply((s) => setup.updateSlide(s, id, patch));
export const removeSlide = (id: string) => apply((s) => setup.removeSlide(s, id));

export function clearSlides(): boolean {
  const name = getQuiz().name;
  const done = apply(setup.clearSlides);
  if (done) recordActivity(quizActivity.deckDeleted(name));
  return done;
}

// ---------------------------------------------------------------------------
// Lifecycle

export function startGame(): boolean {
  const done = apply((s) => setup.startGame(s, Date.now()));
  if (done) {
    const s = getQuiz();
    recordActivity(quizActivity.started(s.name, s.participants.length, s.participantType === 'team'));
  }
  return done;
}

export const returnToSetup = () => apply((s) => setup.returnToSetup(s, Date.now()));

export function endGame(): boolean {
  const before = getQuiz();
  const now = Date.now();
  const ended = setup.endGame(before, now);
  if (!ended) return false;
  saveQuizHistoryEntry(historyEntryFor(before, randomUuid(), now));
  commit(ended);
  recordActivity(quizActivity.completed(before.name, before.results.length));
  return true;
}

export function resetGame(): boolean {
  const done = apply(setup.resetGame);
  if (done) recordActivity(quizActivity.reset(getQuiz().name));
  return done;
}

// ---------------------------------------------------------------------------
// Play

export const select = (index: number) => apply((s) => play.select(s, index));
export const previous = () => apply(play.previous);
export const next = () => apply(play.next);
export const selectRandomUnused = () => apply((s) => play.selectRandomUnused(s, Math.random));
export const start = () => apply((s) => play.start(s, Date.now()));
export const pause = () => apply((s) => play.pause(s, Date.now()));
export const resetTimer = () => apply(play.resetTimer);
export const selectAnswer = (index: number) => apply((s) => play.selectAnswer(s, index));
export const clearAnswer = () => apply(play.clearAnswer);
export const lockAnswer = () => apply((s) => play.lockAnswer(s, Date.now()));
export const passQuestionTo = (id: string) => apply((s) => play.passQuestionTo(s, id));
export const passQuestionToNext = () => apply(play.passQuestionToNext);
export const setAudiencePercentages = (values: readonly number[]) => apply((s) => play.setAudiencePercentages(s, values));
export const reopenQuestion = (id: string) => apply((s) => play.reopenQuestion(s, id));

export function revealAnswer(): boolean {
  const revealed = play.revealAnswer(getQuiz(), context());
  if (!revealed) return false;
  commit(revealed.state);
  const r = revealed.result;
  recordActivity(quizActivity.answerRecorded(r.correct, r.questionNumber, r.participantName, r.pointsAwarded, r.bonus));
  return true;
}

export function useLifeline(type: LifelineType, helperName = ''): boolean {
  const participant = activeParticipant(getQuiz());
  const done = apply((s) => play.useLifeline(s, type, helperName, Math.random));
  if (done && participant) recordActivity(quizActivity.lifelineUsed(participant.name, LIFELINE_NAMES[type]));
  return done;
}

export function undoLastResult(): boolean {
  const undone = play.undoLastResult(getQuiz());
  if (!undone) return false;
  commit(undone.state);
  const r = undone.removed;
  recordActivity(quizActivity.resultUndone(r.questionNumber, r.participantName, r.pointsAwarded));
  return true;
}

export function resetQuizStoreForTests(): void {
  quizStore.stopChannel();
  quizStore = makeStore();
}
