// The rules of the one main countdown, as pure functions: the record, its
// derived values (remaining time, phase, colour), the action transitions with
// their activity entries, the write rule and the accept rule. The store in
// timer.ts holds one record and applies these; display pages use the same
// readers so every window shows the same time.

import { formatTimerClock } from '../formats/timerClock';
import { timerActivity, type ActivityDraft } from './activityEntries';
import type { WarningColours } from './settingsModel';
import { winsOver } from './syncRules';

export type TimerDisplayMode = 'timer' | 'message';
export type TimerWarningMode = 'automatic' | 'custom';

export interface TimerState {
  /** Identity of the current run: "sc-initial" by default, a new id at every start. */
  sessionId: string;
  /** Raised by one on every change made by an action. */
  revision: number;
  /** Epoch ms of the last change, strictly increasing within one writer. */
  updatedAt: number;
  /** Seconds the countdown was set or started with (at least 1). */
  originalDuration: number;
  /** Remaining seconds while not running (may be fractional or negative). */
  storedRemaining: number;
  /** Epoch ms at which the remaining time reaches zero while running. */
  endsAt: number | null;
  startedAt: number | null;
  pausedAt: number | null;
  /** True from start until reset, end or shutdown. */
  live: boolean;
  message: string;
  displayMode: TimerDisplayMode;
  warningMode: TimerWarningMode;
  customAmberAt: number | null;
  customBlinkAt: number | null;
  /**
   * Displays of the main timer show their standby look (no digits) instead
   * of the stopped countdown: set when a programme ends, cleared when a
   * timer is set or started. Only counts while the timer is not live.
   */
  standby: boolean;
}

export type TimerPhase = 'idle' | 'running' | 'paused' | 'overtime';
export type TimerColour = 'green' | 'amber' | 'amber-pulse' | 'red';

export const INITIAL_SESSION_ID = 'sc-initial';

/** The fields a reset or an end puts back: no countdown, no message. */
const STOPPED: Pick<TimerState, 'endsAt' | 'startedAt' | 'pausedAt' | 'live' | 'message' | 'displayMode'> = {
  endsAt: null,
  startedAt: null,
  pausedAt: null,
  live: false,
  message: '',
  displayMode: 'timer',
};

export const DEFAULT_TIMER_STATE: Readonly<TimerState> = Object.freeze({
  sessionId: INITIAL_SESSION_ID,
  revision: 0,
  updatedAt: 0,
  originalDuration: 1200,
  storedRemaining: 1200,
  ...STOPPED,
  warningMode: 'automatic',
  customAmberAt: null,
  customBlinkAt: null,
  standby: false,
});

// ---------------------------------------------------------------- readers

/** Remaining seconds at an instant: fractional, negative in overtime. */
export function remainingSeconds(state: TimerState, now: number = Date.now()): number {
  return state.endsAt === null ? state.storedRemaining : (state.endsAt - now) / 1000;
}

/** Overtime takes precedence over paused. */
export function timerPhase(state: TimerState, now: number = Date.now()): TimerPhase {
  if (!state.live) return 'idle';
  if (remainingSeconds(state, now) <= 0) return 'overtime';
  return state.endsAt === null ? 'paused' : 'running';
}

export interface WarningThresholds {
  /** Remaining seconds from which the timer shows amber; null for short timers. */
  amberAt: number | null;
  /** Remaining seconds from which the amber digits pulse. */
  blinkAt: number;
}

/** The automatic thresholds for a timer of the given length. */
export function automaticThresholds(originalDuration: number): WarningThresholds {
  const minutes = originalDuration / 60;
  if (minutes <= 5) return { amberAt: null, blinkAt: 120 };
  if (minutes <= 10) return { amberAt: 180, blinkAt: 120 };
  if (minutes <= 20) return { amberAt: 300, blinkAt: 180 };
  if (minutes <= 30) return { amberAt: 420, blinkAt: 180 };
  if (minutes <= 60) return { amberAt: 600, blinkAt: 300 };
  return { amberAt: 900, blinkAt: 300 };
}

const positive = (value: number | null | undefined): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0;

export function warningThresholds(state: Pick<TimerState, 'originalDuration' | 'warningMode' | 'customAmberAt' | 'customBlinkAt'>): WarningThresholds {
  if (state.warningMode === 'custom' && positive(state.customAmberAt) && positive(state.customBlinkAt)) {
    return { amberAt: state.customAmberAt, blinkAt: state.customBlinkAt };
  }
  return automaticThresholds(state.originalDuration);
}

export function colourForRemaining(remaining: number, thresholds: WarningThresholds): TimerColour {
  if (remaining <= 0) return 'red';
  if (remaining <= thresholds.blinkAt) return 'amber-pulse';
  if (thresholds.amberAt !== null && remaining <= thresholds.amberAt) return 'amber';
  return 'green';
}

/** From the remaining time alone, also for an idle timer. */
export function timerColour(state: TimerState, now: number = Date.now()): TimerColour {
  return colourForRemaining(remainingSeconds(state, now), warningThresholds(state));
}

export type { WarningColours };

/** The colour to paint and whether the digits pulse; `warningPulse` off stops every pulse. */
export function timerColourStyle(colour: TimerColour, colours: WarningColours, warningPulse: boolean): { color: string; pulse: boolean } {
  switch (colour) {
    case 'green':
      return { color: colours.green, pulse: false };
    case 'amber':
      return { color: colours.amber, pulse: false };
    case 'amber-pulse':
      return { color: colours.amber, pulse: warningPulse };
    case 'red':
      return { color: colours.red, pulse: warningPulse };
  }
}

/** Everything a screen shows about the timer at one instant. */
export interface TimerEvaluation {
  state: TimerState;
  now: number;
  remaining: number;
  phase: TimerPhase;
  colour: TimerColour;
  /** The remaining time in the timer clock format ("05:00", "-01:23"). */
  clock: string;
  message: string;
}

export function evaluateTimer(state: TimerState, now: number = Date.now()): TimerEvaluation {
  const remaining = remainingSeconds(state, now);
  return {
    state,
    now,
    remaining,
    phase: timerPhase(state, now),
    colour: colourForRemaining(remaining, warningThresholds(state)),
    clock: formatTimerClock(remaining),
    message: state.message,
  };
}

// ------------------------------------------------------- warning settings

/** What the settings hold about warnings (the timer copies it at set and start). */
export interface WarningSource {
  warningMode: string;
  customAmberAt: number | null | undefined;
  customBlinkAt: number | null | undefined;
}

export type WarningFields = Pick<TimerState, 'warningMode' | 'customAmberAt' | 'customBlinkAt'>;

export const AUTOMATIC_WARNING: Readonly<WarningFields> = Object.freeze({ warningMode: 'automatic', customAmberAt: null, customBlinkAt: null });

/** Custom only when the settings ask for it and both thresholds are set. */
export function warningFieldsFrom(source: WarningSource | null | undefined): WarningFields {
  if (source && source.warningMode === 'custom' && positive(source.customAmberAt) && positive(source.customBlinkAt)) {
    return { warningMode: 'custom', customAmberAt: source.customAmberAt, customBlinkAt: source.customBlinkAt };
  }
  return { ...AUTOMATIC_WARNING };
}

// -------------------------------------------------------------- records

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const instantOrNull = (value: unknown): number | null => (finite(value) ? value : null);

/**
 * Lays a received record over the default state, field by field: a missing
 * or malformed field takes its default. Answers null unless the value is an
 * object with a numeric `revision`.
 */
export function normaliseTimerState(raw: unknown): TimerState | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (!finite(r.revision)) return null;
  const d = DEFAULT_TIMER_STATE;
  return {
    sessionId: typeof r.sessionId === 'string' && r.sessionId.trim() !== '' ? r.sessionId : d.sessionId,
    revision: Math.max(0, Math.round(r.revision)),
    updatedAt: finite(r.updatedAt) ? Math.max(0, r.updatedAt) : d.updatedAt,
    originalDuration: finite(r.originalDuration) ? Math.max(1, Math.round(r.originalDuration)) : d.originalDuration,
    storedRemaining: finite(r.storedRemaining) ? r.storedRemaining : d.storedRemaining,
    endsAt: instantOrNull(r.endsAt),
    startedAt: instantOrNull(r.startedAt),
    pausedAt: instantOrNull(r.pausedAt),
    live: typeof r.live === 'boolean' ? r.live : d.live,
    message: typeof r.message === 'string' ? r.message : d.message,
    displayMode: r.displayMode === 'message' ? 'message' : 'timer',
    warningMode: r.warningMode === 'custom' ? 'custom' : 'automatic',
    customAmberAt: instantOrNull(r.customAmberAt),
    customBlinkAt: instantOrNull(r.customBlinkAt),
    standby: r.standby === true,
  };
}

/**
 * The accept rule for a record from another window, the page address or
 * storage. The same run (same `sessionId`) is ordered by `revision`, then by
 * `updatedAt`; a different run by `updatedAt`, then by `revision`. Two
 * records still equal after that (two windows that acted at the same
 * instant) are settled by their content, so every window picks the same one.
 * Answers the record to adopt, or null to keep the current one. An echo of
 * the current record never wins.
 */
export function acceptIncoming(current: TimerState, incoming: unknown): TimerState | null {
  const next = normaliseTimerState(incoming);
  if (!next) return null;
  const order = next.sessionId === current.sessionId ? 'revision-first' : 'time-first';
  return winsOver(next, current, order) ? next : null;
}

/** The write rule: every action raises `revision` and moves `updatedAt` strictly forward. */
export function applyWrite(current: TimerState, changes: Partial<TimerState>, now: number): TimerState {
  return {
    ...current,
    ...changes,
    revision: current.revision + 1,
    updatedAt: Math.max(now, current.updatedAt + 1),
  };
}

// ----------------------------------------------------------- transitions

/** An action's effect: the changed fields and the activity entry it writes (if any). */
export interface TimerTransition {
  changes: Partial<TimerState>;
  activity: ActivityDraft | null;
}

const wholeDuration = (seconds: number) => Math.max(1, Math.round(seconds));

export interface StartContext {
  now: number;
  sessionId: string;
  warning: WarningFields;
}

export const transitions = {
  /** Sets the length without starting; the message stays. Non-finite input does nothing. */
  setDuration(_state: TimerState, seconds: number, warning: WarningFields): TimerTransition | null {
    if (!finite(seconds)) return null;
    const d = wholeDuration(seconds);
    return {
      changes: { originalDuration: d, storedRemaining: d, endsAt: null, startedAt: null, pausedAt: null, live: false, displayMode: 'timer', standby: false, ...warning },
      activity: null,
    };
  },

  start(state: TimerState, seconds: number | undefined, ctx: StartContext): TimerTransition {
    const d = seconds === undefined || !finite(seconds) ? state.originalDuration : wholeDuration(seconds);
    return {
      changes: {
        sessionId: ctx.sessionId,
        originalDuration: d,
        storedRemaining: d,
        endsAt: ctx.now + d * 1000,
        startedAt: ctx.now,
        pausedAt: null,
        live: true,
        displayMode: 'timer',
        standby: false,
        ...ctx.warning,
      },
      activity: timerActivity.started(formatTimerClock(d)),
    };
  },

  pause(state: TimerState, now: number): TimerTransition | null {
    if (state.endsAt === null) return null;
    const remaining = (state.endsAt - now) / 1000;
    return {
      changes: { storedRemaining: remaining, endsAt: null, pausedAt: now },
      activity: timerActivity.paused(formatTimerClock(remaining)),
    };
  },

  resume(state: TimerState, now: number): TimerTransition | null {
    if (state.endsAt !== null || !state.live) return null;
    return {
      changes: { endsAt: now + state.storedRemaining * 1000, pausedAt: null },
      activity: timerActivity.resumed(formatTimerClock(state.storedRemaining)),
    };
  },

  toggle(state: TimerState, now: number): TimerTransition | null {
    return state.endsAt === null ? transitions.resume(state, now) : transitions.pause(state, now);
  },

  /** Signed seconds; no clamping, so the result may be in overtime. */
  adjust(state: TimerState, seconds: number): TimerTransition | null {
    if (!finite(seconds)) return null;
    const changes: Partial<TimerState> =
      state.endsAt === null ? { storedRemaining: state.storedRemaining + seconds } : { endsAt: state.endsAt + seconds * 1000 };
    return { changes, activity: timerActivity.adjusted(formatTimerClock(Math.abs(seconds)), seconds >= 0) };
  },

  reset(state: TimerState): TimerTransition {
    return { changes: { ...STOPPED, storedRemaining: state.originalDuration }, activity: timerActivity.reset(formatTimerClock(state.originalDuration)) };
  },

  end(state: TimerState): TimerTransition {
    return { changes: { ...STOPPED, storedRemaining: state.originalDuration }, activity: timerActivity.ended() };
  },

  /** Stops the timer and sends the displays to their standby look until a timer is set or started. */
  standBy(state: TimerState): TimerTransition {
    return { changes: { ...STOPPED, storedRemaining: state.originalDuration, standby: true }, activity: null };
  },

  /** Used when the application quits: no activity entry. */
  shutdown(state: TimerState): TimerTransition {
    return { changes: { ...STOPPED, storedRemaining: state.originalDuration }, activity: null };
  },

  /** Ticker beside the countdown. */
  setMessage(_state: TimerState, text: string): TimerTransition {
    return { changes: { message: String(text), displayMode: 'timer' }, activity: null };
  },

  /** Full-screen message on the displays. */
  showMessage(_state: TimerState, text: string): TimerTransition {
    return { changes: { message: String(text), displayMode: 'message' }, activity: null };
  },

  clearMessage(): TimerTransition {
    return { changes: { message: '', displayMode: 'timer' }, activity: null };
  },
};

// ----------------------------------------------------- page address state

const ADDRESS_KEY = 'sc=';

/** "#sc=<URI-encoded JSON>": hands a new display window the current state before its channel connects. */
export function timerStateToHash(state: TimerState): string {
  return `#${ADDRESS_KEY}${encodeURIComponent(JSON.stringify(state))}`;
}

/** The raw value carried after "#sc=" in a page address hash, or null when absent or unparsable. */
export function timerStateFromHash(hash: string): unknown {
  const body = hash.startsWith('#') ? hash.slice(1) : hash;
  const part = body.split('&').find((p) => p.startsWith(ADDRESS_KEY));
  if (part === undefined) return null;
  try {
    return JSON.parse(decodeURIComponent(part.slice(ADDRESS_KEY.length)));
  } catch {
    return null;
  }
}
