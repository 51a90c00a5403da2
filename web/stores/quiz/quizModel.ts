// The quiz state and its records, and the rules that make any stored or
// received value a valid state: numbers rounded and clamped, texts trimmed
// and cut, unknown values replaced by their defaults, broken entries dropped.

export const MAX_SLIDES = 100;
export const MAX_PARTICIPANTS = 12;
export const MAX_OPTIONS = 6;
export const MAX_RESULTS = 500;
export const DEFAULT_QUIZ_NAME = 'Sunday Quiz';
export const DEFAULT_DURATION = 30;
export const DEFAULT_POINTS = 100;
export const MAX_POINTS = 1_000_000;
export const OPTION_LETTERS = ['A', 'B', 'C', 'D', 'E', 'F'] as const;

export type ParticipantType = 'individual' | 'team';
export type QuizFormat = 'rotation' | 'random' | 'pick';
export type PassScoringMode = 'off' | 'full' | 'half' | 'percentage' | 'fixed';
export type PassTarget = 'select' | 'next';
export type AudienceView = 'question' | 'leaderboard' | 'participant' | 'intro';
export type QuizTheme = 'tavrelin' | 'game-show' | 'spotlight';
export type LifelineType = 'fifty-fifty' | 'ask-audience' | 'nominate-helper';
export type QuizPhase = 'setup' | 'live';

export const LIFELINES: readonly LifelineType[] = ['fifty-fifty', 'ask-audience', 'nominate-helper'];
export const LIFELINE_NAMES: Record<LifelineType, '50/50' | 'Ask the audience' | 'Nominate a helper'> = {
  'fifty-fifty': '50/50',
  'ask-audience': 'Ask the audience',
  'nominate-helper': 'Nominate a helper',
};
export const QUIZ_THEMES: readonly QuizTheme[] = ['tavrelin', 'game-show', 'spotlight'];

export interface QuizSlide {
  id: string;
  title: string;
  prompt: string;
  durationSeconds: number;
  options: string[];
  correctIndex: number;
  answerConfirmed: boolean;
  points: number;
}

export interface QuizParticipant {
  id: string;
  name: string;
  score: number;
  lifelinesUsed: LifelineType[];
}

export interface QuizResult {
  id: string;
  slideId: string;
  participantId: string;
  participantName: string;
  questionNumber: number;
  correct: boolean;
  bonus: boolean;
  pointsAwarded: number;
  createdAt: number;
  questionPrompt: string;
  selectedLabel: string;
  correctLabel: string;
  selectedText: string;
  correctText: string;
}

export interface QuizTimer {
  storedRemaining: number;
  endsAt: number | null;
  started: boolean;
}

export interface IntroMedia {
  type: 'image' | 'video';
  dataUrl: string;
  fileName: string;
  soundEnabled: boolean;
  loop: boolean;
}

export interface QuizAppearance {
  theme: QuizTheme;
  backgroundImage: string | null;
  backgroundFileName: string;
  overlayOpacity: number;
}

export interface LifelineState {
  participantId: string;
  type: LifelineType;
  hiddenOptionIndexes: number[];
  audiencePercentages: number[] | null;
  helperName: string;
}

export interface QuizState {
  revision: number;
  updatedAt: number;
  name: string;
  slides: QuizSlide[];
  currentIndex: number;
  timer: QuizTimer;
  participantType: ParticipantType;
  format: QuizFormat;
  participants: QuizParticipant[];
  activeParticipantId: string;
  usedSlideIds: string[];
  results: QuizResult[];
  bonusAttempt: boolean;
  passScoringMode: PassScoringMode;
  passScoringValue: number;
  passTarget: PassTarget;
  maximumPasses: number;
  audienceView: AudienceView;
  featuredParticipantId: string | null;
  introMedia: IntroMedia | null;
  appearance: QuizAppearance;
  selectedAnswer: number | null;
  answerLocked: boolean;
  answerRevealed: boolean;
  phase: QuizPhase;
  sessionStartedAt: number | null;
  gameEnded: boolean;
  lifelineState: LifelineState | null;
}

// ---------------------------------------------------------------------------
// Small value rules

type Raw = Record<string, unknown>;

export const isRecord = (value: unknown): value is Raw => typeof value === 'object' && value !== null && !Array.isArray(value);

export const clampInt = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, Math.round(value)));

/** A finite number, or null. */
const finite = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** Trimmed and cut to `max`; `fallback` when not a string. */
export const cleanText = (value: unknown, max: number, fallback = ''): string =>
  typeof value === 'string' ? value.trim().slice(0, max) : fallback;

const cutId = (value: unknown): string | null => (typeof value === 'string' ? value.slice(0, 80) : null);

const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

export const optionLetter = (index: number): string => OPTION_LETTERS[index] ?? '—';

// ---------------------------------------------------------------------------
// Questions

export function normaliseSlide(value: unknown): QuizSlide | null {
  if (!isRecord(value)) return null;
  const id = cutId(value.id);
  if (id === null) return null;
  const options = (Array.isArray(value.options) ? value.options : []).slice(0, MAX_OPTIONS).map((o) => cleanText(o, 180));
  const counted = Math.min(MAX_OPTIONS, Math.max(2, options.length));
  const index = value.correctIndex;
  const duration = finite(value.durationSeconds);
  const points = finite(value.points);
  return {
    id,
    title: cleanText(value.title, 80, 'Question'),
    prompt: cleanText(value.prompt, 500),
    durationSeconds: duration === null || duration === 0 ? DEFAULT_DURATION : clampInt(duration, 5, 3600),
    options,
    correctIndex: Number.isInteger(index) && (index as number) >= 0 && (index as number) < counted ? (index as number) : 0,
    answerConfirmed: value.answerConfirmed !== false,
    points: points === null ? DEFAULT_POINTS : clampInt(points, 0, MAX_POINTS),
  };
}

/** The text shown for a question: its prompt, else its title. */
export const slideHeadline = (slide: QuizSlide): string => slide.prompt || slide.title;

// ---------------------------------------------------------------------------
// Participants

const DEFAULT_LOOKING_NAME = /^(contestant|participant|team)(\s*(\d+|[a-l]))?$/i;

export function defaultParticipantName(type: ParticipantType, position: number): string {
  return type === 'team' ? `Team ${String.fromCharCode(65 + (position % 26))}` : `Contestant ${position + 1}`;
}

/** The name a participant shows: its own, unless it looks like a default name. */
export function participantDisplayName(name: unknown, type: ParticipantType, position: number): string {
  if (typeof name !== 'string') return defaultParticipantName(type, position);
  const trimmed = name.trim().slice(0, 60);
  return DEFAULT_LOOKING_NAME.test(trimmed) ? defaultParticipantName(type, position) : trimmed;
}

function normaliseParticipant(value: unknown, type: ParticipantType, position: number): QuizParticipant | null {
  if (!isRecord(value)) return null;
  const id = cutId(value.id);
  if (id === null) return null;
  const score = finite(value.score);
  const used = Array.isArray(value.lifelinesUsed) ? value.lifelinesUsed : [];
  return {
    id,
    name: participantDisplayName(value.name, type, position),
    score: score === null ? 0 : Math.max(0, Math.round(score)),
    lifelinesUsed: LIFELINES.filter((l) => used.includes(l)),
  };
}

export function normaliseParticipants(list: unknown, type: ParticipantType): QuizParticipant[] {
  const out: QuizParticipant[] = [];
  for (const value of Array.isArray(list) ? list : []) {
    if (out.length >= MAX_PARTICIPANTS) break;
    const participant = normaliseParticipant(value, type, out.length);
    if (participant) out.push(participant);
  }
  return out;
}

export const FIRST_PARTICIPANT: QuizParticipant = { id: 'participant-1', name: 'Participant 1', score: 0, lifelinesUsed: [] };

// ---------------------------------------------------------------------------
// Results

export function normaliseResult(value: unknown, slides: readonly QuizSlide[]): QuizResult | null {
  if (!isRecord(value)) return null;
  const id = cutId(value.id);
  const slideId = cutId(value.slideId);
  const participantId = cutId(value.participantId);
  if (id === null || slideId === null || participantId === null) return null;
  const number = finite(value.questionNumber);
  const questionNumber = number === null ? 1 : Math.max(1, Math.round(number));
  const points = finite(value.pointsAwarded);
  const slide = slides.find((s) => s.id === slideId);
  const fallbackPrompt = slide?.prompt ? slide.prompt : `Question ${questionNumber}`;
  const label = (v: unknown) => (typeof v === 'string' ? v.slice(0, 4) : '—');
  const text = (v: unknown) => (typeof v === 'string' ? v.slice(0, 180) : 'Not recorded');
  return {
    id,
    slideId,
    participantId,
    participantName: typeof value.participantName === 'string' ? value.participantName.slice(0, 60) : 'Participant',
    questionNumber,
    correct: value.correct === true,
    bonus: value.bonus === true,
    pointsAwarded: points === null ? 0 : Math.max(0, Math.round(points)),
    createdAt: finite(value.createdAt) ?? 0,
    questionPrompt: typeof value.questionPrompt === 'string' ? value.questionPrompt.slice(0, 500) : fallbackPrompt,
    selectedLabel: label(value.selectedLabel),
    correctLabel: label(value.correctLabel),
    selectedText: text(value.selectedText),
    correctText: text(value.correctText),
  };
}

// ---------------------------------------------------------------------------
// Media

// The whole value is checked, not only its head: it ends up inside CSS url("…").
const IMAGE_DATA_URL = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/=]*$/i;
const VIDEO_DATA_URL = /^data:video\/(mp4|webm);base64,[A-Za-z0-9+/=]*$/i;
export const MAX_INTRO_CHARS = 4_500_000;
export const MAX_BACKGROUND_CHARS = 3_000_000;

export function normaliseIntroMedia(value: unknown): IntroMedia | null {
  if (!isRecord(value)) return null;
  const type = value.type;
  if (type !== 'image' && type !== 'video') return null;
  const dataUrl = value.dataUrl;
  if (typeof dataUrl !== 'string' || dataUrl.length > MAX_INTRO_CHARS) return null;
  if (!(type === 'image' ? IMAGE_DATA_URL : VIDEO_DATA_URL).test(dataUrl)) return null;
  return {
    type,
    dataUrl,
    fileName: typeof value.fileName === 'string' && value.fileName.trim() ? value.fileName.trim().slice(0, 120) : 'Quiz intro',
    soundEnabled: value.soundEnabled === true,
    loop: value.loop !== false,
  };
}

export const DEFAULT_APPEARANCE: QuizAppearance = { theme: 'tavrelin', backgroundImage: null, backgroundFileName: '', overlayOpacity: 0.62 };

export function normaliseAppearance(value: unknown): QuizAppearance {
  if (!isRecord(value)) return DEFAULT_APPEARANCE;
  const image = value.backgroundImage;
  const opacity = finite(value.overlayOpacity);
  const backgroundImage = typeof image === 'string' && image.length <= MAX_BACKGROUND_CHARS && IMAGE_DATA_URL.test(image) ? image : null;
  return {
    theme: oneOf(value.theme, QUIZ_THEMES, 'tavrelin'),
    backgroundImage,
    backgroundFileName: backgroundImage ? cleanText(value.backgroundFileName, 120) : '',
    overlayOpacity: opacity === null ? 0.62 : Math.min(0.9, Math.max(0.2, opacity)),
  };
}

// ---------------------------------------------------------------------------
// Lifeline state

function normaliseLifelineState(value: unknown, participants: readonly QuizParticipant[]): LifelineState | null {
  if (!isRecord(value)) return null;
  if (!participants.some((p) => p.id === value.participantId)) return null;
  const type = value.type;
  if (!LIFELINES.includes(type as LifelineType)) return null;
  const hidden = Array.isArray(value.hiddenOptionIndexes) ? value.hiddenOptionIndexes : [];
  const percentages = value.audiencePercentages;
  return {
    participantId: value.participantId as string,
    type: type as LifelineType,
    hiddenOptionIndexes: [...new Set(hidden.filter((i): i is number => Number.isInteger(i) && i >= 0 && i <= 5))],
    audiencePercentages:
      Array.isArray(percentages) && percentages.length >= 2 && percentages.length <= 6
        ? percentages.map((p) => (typeof p === 'number' && Number.isFinite(p) ? clampInt(p, 0, 100) : 0))
        : null,
    helperName: cleanText(value.helperName, 60),
  };
}

// ---------------------------------------------------------------------------
// The whole state

export function defaultQuizState(): QuizState {
  return {
    revision: 0,
    updatedAt: 0,
    name: DEFAULT_QUIZ_NAME,
    slides: [],
    currentIndex: 0,
    timer: { storedRemaining: DEFAULT_DURATION, endsAt: null, started: false },
    participantType: 'individual',
    format: 'rotation',
    participants: [FIRST_PARTICIPANT],
    activeParticipantId: FIRST_PARTICIPANT.id,
    usedSlideIds: [],
    results: [],
    bonusAttempt: false,
    passScoringMode: 'half',
    passScoringValue: 50,
    passTarget: 'select',
    maximumPasses: 1,
    audienceView: 'question',
    featuredParticipantId: null,
    introMedia: null,
    appearance: DEFAULT_APPEARANCE,
    selectedAnswer: null,
    answerLocked: false,
    answerRevealed: false,
    phase: 'setup',
    sessionStartedAt: null,
    gameEnded: false,
    lifelineState: null,
  };
}

const counter = (value: unknown): number => {
  const n = finite(value);
  return n === null ? 0 : n;
};

/** Any value as a valid quiz state (unreadable values give the default state). */
export function normaliseQuizState(value: unknown): QuizState {
  const base = defaultQuizState();
  if (!isRecord(value)) return base;
  const participantType = oneOf(value.participantType, ['individual', 'team'] as const, 'individual');
  const slides: QuizSlide[] = [];
  for (const raw of Array.isArray(value.slides) ? value.slides : []) {
    if (slides.length >= MAX_SLIDES) break;
    const slide = normaliseSlide(raw);
    if (slide) slides.push(slide);
  }
  const currentIndex = slides.length === 0 ? 0 : clampInt(finite(value.currentIndex) ?? 0, 0, slides.length - 1);
  const current = slides[currentIndex];

  let participants: QuizParticipant[];
  if (Array.isArray(value.participants)) participants = normaliseParticipants(value.participants, participantType);
  else {
    const legacy = normaliseParticipants(
      [{ id: 'participant-1', name: typeof value.contestantName === 'string' ? value.contestantName.slice(0, 60) : 'Participant 1', score: value.score }],
      participantType,
    );
    participants = legacy;
  }
  if (participants.length === 0) participants = normaliseParticipants([FIRST_PARTICIPANT], participantType);
  const hasParticipant = (id: unknown) => participants.some((p) => p.id === id);

  const rawTimer = isRecord(value.timer) ? value.timer : {};
  const remaining = finite(rawTimer.storedRemaining);
  const endsAt = finite(rawTimer.endsAt);
  const timer: QuizTimer = {
    storedRemaining: remaining === null ? (current?.durationSeconds ?? DEFAULT_DURATION) : Math.min(3600, Math.max(-3600, remaining)),
    endsAt,
    started: rawTimer.started === true,
  };

  const usedSource = Array.isArray(value.usedSlideIds) ? value.usedSlideIds : Array.isArray(value.scoredSlideIds) ? value.scoredSlideIds : [];
  const usedSlideIds = [...new Set(usedSource.filter((id): id is string => typeof id === 'string'))].slice(0, MAX_SLIDES);

  const results: QuizResult[] = [];
  for (const raw of Array.isArray(value.results) ? value.results : []) {
    const result = normaliseResult(raw, slides);
    if (result) results.push(result);
  }

  const introMedia = normaliseIntroMedia(value.introMedia);
  const featuredParticipantId = hasParticipant(value.featuredParticipantId) ? (value.featuredParticipantId as string) : null;
  let audienceView = oneOf(value.audienceView, ['question', 'leaderboard', 'participant', 'intro'] as const, 'question');
  if (audienceView === 'participant' && featuredParticipantId === null) audienceView = 'question';
  if (audienceView === 'intro' && introMedia === null) audienceView = 'question';

  const selected = value.selectedAnswer;
  const selectedAnswer =
    current && Number.isInteger(selected) && (selected as number) >= 0 && (selected as number) < current.options.length ? (selected as number) : null;
  const started = finite(value.sessionStartedAt);
  const passValue = finite(value.passScoringValue);
  const maxPasses = finite(value.maximumPasses);

  return {
    revision: counter(value.revision),
    updatedAt: counter(value.updatedAt),
    name: cleanText(value.name, 80) || DEFAULT_QUIZ_NAME,
    slides,
    currentIndex,
    timer,
    participantType,
    format: oneOf(value.format, ['rotation', 'random', 'pick'] as const, 'rotation'),
    participants,
    activeParticipantId: hasParticipant(value.activeParticipantId)
      ? (value.activeParticipantId as string)
      : participants[currentIndex % participants.length].id,
    usedSlideIds,
    results: results.slice(-MAX_RESULTS),
    bonusAttempt: value.bonusAttempt === true,
    passScoringMode: oneOf(value.passScoringMode, ['off', 'full', 'half', 'percentage', 'fixed'] as const, 'half'),
    passScoringValue: passValue === null ? 50 : clampInt(passValue, 0, MAX_POINTS),
    passTarget: oneOf(value.passTarget, ['select', 'next'] as const, 'select'),
    maximumPasses: maxPasses === null ? 1 : clampInt(maxPasses, 1, 11),
    audienceView,
    featuredParticipantId,
    introMedia,
    appearance: normaliseAppearance(value.appearance),
    selectedAnswer,
    answerLocked: value.answerLocked === true,
    answerRevealed: value.answerRevealed === true,
    phase: value.phase === 'live' ? 'live' : 'setup',
    sessionStartedAt: started,
    gameEnded: value.gameEnded === true,
    lifelineState: normaliseLifelineState(value.lifelineState, participants),
  };
}

// ---------------------------------------------------------------------------
// Reading helpers shared by screens, the stage and the reports

export const currentSlide = (state: QuizState): QuizSlide | undefined => state.slides[state.currentIndex];
export const activeParticipant = (state: QuizState): QuizParticipant | undefined =>
  state.participants.find((p) => p.id === state.activeParticipantId);

/** Seconds left on a quiz timer at `now` (negative once it ran out). */
export function timerRemaining(timer: QuizTimer, now: number): number {
  return timer.endsAt === null ? timer.storedRemaining : (timer.endsAt - now) / 1000;
}

export const isTimerRunning = (timer: QuizTimer): boolean => timer.endsAt !== null;

/** The lifeline state when it belongs to the active participant, else null. */
export function activeLifeline(state: QuizState): LifelineState | null {
  const lifeline = state.lifelineState;
  return lifeline && lifeline.participantId === state.activeParticipantId ? lifeline : null;
}

/** "Teams" / "Contestants" and their singular forms. */
export function participantNoun(type: ParticipantType, plural: boolean, capital = false): string {
  const word = type === 'team' ? (plural ? 'teams' : 'team') : plural ? 'contestants' : 'contestant';
  return capital ? word[0].toUpperCase() + word.slice(1) : word;
}
