// Setup and lifecycle operations on the quiz state. Each is pure: it answers
// the next state (normalised and committed by the store), or null when its
// preconditions fail and nothing changes.

import {
  DEFAULT_DURATION,
  DEFAULT_POINTS,
  MAX_PARTICIPANTS,
  MAX_POINTS,
  MAX_SLIDES,
  clampInt,
  cleanText,
  defaultParticipantName,
  normaliseSlide,
  timerRemaining,
  type AudienceView,
  type IntroMedia,
  type ParticipantType,
  type PassScoringMode,
  type PassTarget,
  type QuizAppearance,
  type QuizFormat,
  type QuizParticipant,
  type QuizSlide,
  type QuizState,
  type QuizTimer,
} from './quizModel';

export interface OpContext {
  now: number;
  uuid: () => string;
  /** Uniform in [0, 1). */
  random: () => number;
}

export const freshTimer = (slide: QuizSlide | undefined): QuizTimer => ({
  storedRemaining: slide?.durationSeconds ?? DEFAULT_DURATION,
  endsAt: null,
  started: false,
});

/** A running timer stopped at what it has left; a stopped one unchanged. */
export function pausedTimer(timer: QuizTimer, now: number): QuizTimer {
  if (timer.endsAt === null) return timer;
  return { storedRemaining: timerRemaining(timer, now), endsAt: null, started: timer.started };
}

/** Question 1 with its full time, scores and lifelines cleared, no answers in play. */
function freshGame(state: QuizState): QuizState {
  const participants = state.participants.map((p) => ({ ...p, score: 0, lifelinesUsed: [] }));
  return {
    ...state,
    currentIndex: 0,
    timer: freshTimer(state.slides[0]),
    participants,
    activeParticipantId: participants[0].id,
    usedSlideIds: [],
    results: [],
    bonusAttempt: false,
    selectedAnswer: null,
    answerLocked: false,
    answerRevealed: false,
    gameEnded: false,
    lifelineState: null,
  };
}

const participantAt = (state: QuizState, participants: readonly QuizParticipant[] = state.participants) =>
  participants[state.currentIndex % participants.length];

// ---------------------------------------------------------------------------
// Setup

export function rename(state: QuizState, name: string): QuizState | null {
  const next = cleanText(name, 80);
  return next ? { ...state, name: next } : null;
}

export function configure(state: QuizState, type: ParticipantType, format: QuizFormat): QuizState {
  const participants =
    type === state.participantType ? state.participants : state.participants.map((p, i) => ({ ...p, name: defaultParticipantName(type, i) }));
  const activeParticipantId = format === 'pick' ? state.activeParticipantId : participantAt(state, participants).id;
  return { ...state, participantType: type, format, participants, activeParticipantId };
}

const PASS_MODES: readonly PassScoringMode[] = ['off', 'full', 'half', 'percentage', 'fixed'];

export function configurePassScoring(state: QuizState, mode: string, value: unknown = state.passScoringValue): QuizState {
  const passScoringMode = PASS_MODES.includes(mode as PassScoringMode) ? (mode as PassScoringMode) : 'off';
  const number = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  const passScoringValue = clampInt(number, 0, passScoringMode === 'percentage' ? 100 : MAX_POINTS);
  return { ...state, passScoringMode, passScoringValue };
}

export function configurePassing(state: QuizState, target: PassTarget, maximum: number): QuizState {
  const maximumPasses = clampInt(Number.isFinite(maximum) ? maximum : 1, 1, 11);
  return { ...state, passTarget: target === 'next' ? 'next' : 'select', maximumPasses };
}

export function addParticipant(state: QuizState, ctx: OpContext): QuizState | null {
  if (state.participants.length >= MAX_PARTICIPANTS) return null;
  const participant: QuizParticipant = {
    id: ctx.uuid(),
    name: defaultParticipantName(state.participantType, state.participants.length),
    score: 0,
    lifelinesUsed: [],
  };
  return { ...state, participants: [...state.participants, participant] };
}

export function renameParticipant(state: QuizState, id: string, name: string): QuizState | null {
  const next = cleanText(name, 60);
  if (!next || !state.participants.some((p) => p.id === id)) return null;
  return { ...state, participants: state.participants.map((p) => (p.id === id ? { ...p, name: next } : p)) };
}

export function removeParticipant(state: QuizState, id: string): QuizState | null {
  if (state.participants.length <= 1 || !state.participants.some((p) => p.id === id)) return null;
  const participants = state.participants.filter((p) => p.id !== id);
  const activeParticipantId = state.activeParticipantId === id ? participantAt(state, participants).id : state.activeParticipantId;
  return { ...state, participants, activeParticipantId };
}

export function assignParticipant(state: QuizState, id: string): QuizState | null {
  return state.participants.some((p) => p.id === id) ? { ...state, activeParticipantId: id } : null;
}

export function showAudienceView(state: QuizState, view: AudienceView): QuizState | null {
  if (view === 'intro' && !state.introMedia) return null;
  if (view === 'participant' && !state.featuredParticipantId) return null;
  return { ...state, audienceView: view };
}

export function showParticipantPerformance(state: QuizState, id: string): QuizState | null {
  if (!state.participants.some((p) => p.id === id)) return null;
  return { ...state, audienceView: 'participant', featuredParticipantId: id };
}

export function setIntroMedia(state: QuizState, media: IntroMedia | null): QuizState {
  return media ? { ...state, introMedia: media } : { ...state, introMedia: null, audienceView: 'question' };
}

export function updateIntroMedia(state: QuizState, patch: Partial<IntroMedia>): QuizState | null {
  return state.introMedia ? { ...state, introMedia: { ...state.introMedia, ...patch } } : null;
}

export function updateAppearance(state: QuizState, patch: Partial<QuizAppearance>): QuizState {
  return { ...state, appearance: { ...state.appearance, ...patch } };
}

export function addSlide(state: QuizState, ctx: OpContext): QuizState | null {
  if (state.slides.length >= MAX_SLIDES) return null;
  const slide: QuizSlide = {
    id: ctx.uuid(),
    title: `Question ${state.slides.length + 1}`,
    prompt: '',
    durationSeconds: DEFAULT_DURATION,
    options: ['', '', '', ''],
    correctIndex: 0,
    answerConfirmed: true,
    points: DEFAULT_POINTS,
  };
  const next = { ...state, slides: [...state.slides, slide] };
  // The first question of an empty deck becomes current with its time.
  return state.slides.length === 0 ? { ...next, currentIndex: 0, timer: freshTimer(slide) } : next;
}

export function replaceSlides(state: QuizState, slides: readonly unknown[], name?: string): QuizState | null {
  const kept = slides.map(normaliseSlide).filter((s): s is QuizSlide => s !== null).slice(0, MAX_SLIDES);
  if (kept.length === 0) return null;
  const newName = typeof name === 'string' ? cleanText(name, 80) : '';
  return {
    ...freshGame({ ...state, slides: kept, name: newName || state.name }),
    audienceView: 'question',
    phase: 'setup',
    sessionStartedAt: null,
  };
}

export interface SlidePatch {
  title?: string;
  prompt?: string;
  durationSeconds?: number;
  options?: string[];
  correctIndex?: number;
  answerConfirmed?: boolean;
  points?: number;
}

export function updateSlide(state: QuizState, id: string, patch: SlidePatch): QuizState | null {
  const index = state.slides.findIndex((s) => s.id === id);
  if (index < 0) return null;
  const old = state.slides[index];
  const slide: QuizSlide = { ...old };
  if (typeof patch.title === 'string') slide.title = cleanText(patch.title, 80) || old.title;
  if (typeof patch.prompt === 'string') slide.prompt = cleanText(patch.prompt, 500);
  if (typeof patch.durationSeconds === 'number' && Number.isFinite(patch.durationSeconds)) slide.durationSeconds = clampInt(patch.durationSeconds, 5, 3600);
  if (Array.isArray(patch.options)) slide.options = patch.options.slice(0, 6).map((o) => cleanText(o, 180));
  if (typeof patch.correctIndex === 'number' && Number.isFinite(patch.correctIndex)) {
    slide.correctIndex = clampInt(patch.correctIndex, 0, Math.max(0, slide.options.length - 1));
  }
  if (typeof patch.points === 'number' && Number.isFinite(patch.points)) slide.points = clampInt(patch.points, 0, MAX_POINTS);
  if (typeof patch.answerConfirmed === 'boolean') slide.answerConfirmed = patch.answerConfirmed;
  const slides = state.slides.map((s, i) => (i === index ? slide : s));
  const timer = index === state.currentIndex && !state.timer.started ? freshTimer(slide) : state.timer;
  return { ...state, slides, timer };
}

/** The options after removing one, with the correct index following its option. */
export function withoutOption(slide: QuizSlide, removed: number): SlidePatch | null {
  if (slide.options.length <= 2 || removed < 0 || removed >= slide.options.length) return null;
  const options = slide.options.filter((_, i) => i !== removed);
  const last = options.length - 1;
  if (removed === slide.correctIndex) return { options, correctIndex: Math.min(slide.correctIndex, last), answerConfirmed: false };
  return { options, correctIndex: removed < slide.correctIndex ? slide.correctIndex - 1 : slide.correctIndex };
}

export function removeSlide(state: QuizState, id: string): QuizState | null {
  if (!state.slides.some((s) => s.id === id)) return null;
  const slides = state.slides.filter((s) => s.id !== id);
  const currentIndex = Math.min(state.currentIndex, Math.max(0, slides.length - 1));
  return {
    ...state,
    slides,
    currentIndex,
    timer: freshTimer(slides[currentIndex]),
    selectedAnswer: null,
    answerLocked: false,
    answerRevealed: false,
    bonusAttempt: false,
    lifelineState: null,
  };
}

export function clearSlides(state: QuizState): QuizState {
  return { ...freshGame({ ...state, slides: [] }), audienceView: 'question', phase: 'setup', sessionStartedAt: null };
}

// ---------------------------------------------------------------------------
// Launch checks, shared by the review dialog and `startGame`

export interface LaunchReadiness {
  deck: boolean;
  content: boolean;
  named: boolean;
  unique: boolean;
}

export function slideIsPlayable(slide: QuizSlide): boolean {
  return slide.prompt.trim() !== '' && slide.options.length >= 2 && slide.options.length <= 6 && slide.options.every((o) => o.trim() !== '');
}

export function launchReadiness(state: QuizState): LaunchReadiness {
  const names = state.participants.map((p) => p.name.trim().toLowerCase());
  return {
    deck: state.slides.length > 0,
    content: state.slides.length > 0 && state.slides.every((s) => slideIsPlayable(s) && s.answerConfirmed),
    named: state.participants.length > 0 && names.every((n) => n !== ''),
    unique: new Set(names).size === names.length,
  };
}

export const isReadyToLaunch = (r: LaunchReadiness): boolean => r.deck && r.content && r.named && r.unique;

// ---------------------------------------------------------------------------
// Lifecycle

export function startGame(state: QuizState, now: number): QuizState | null {
  const r = launchReadiness(state);
  // The store's own guard: playable questions and unique, non-blank names.
  // (An unconfirmed answer key is caught by the review dialog.)
  if (!r.deck || !state.slides.every(slideIsPlayable) || !r.named || !r.unique) return null;
  return {
    ...freshGame(state),
    phase: 'live',
    sessionStartedAt: now,
    audienceView: state.introMedia ? 'intro' : 'question',
  };
}

export function returnToSetup(state: QuizState, now: number): QuizState {
  return { ...state, phase: 'setup', timer: pausedTimer(state.timer, now) };
}

export function endGame(state: QuizState, now: number): QuizState | null {
  if (state.phase !== 'live' || state.gameEnded) return null;
  return { ...state, gameEnded: true, audienceView: 'leaderboard', timer: pausedTimer(state.timer, now) };
}

export function resetGame(state: QuizState): QuizState {
  return { ...freshGame(state), audienceView: state.introMedia ? 'intro' : 'question' };
}
