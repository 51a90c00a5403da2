// The one main countdown, shared by the Quick Timer, the live programme
// console and every display of the main timer. The store holds one
// `TimerState` (absolute instants, see timerRules.ts); each action builds the
// next record with the write rule, publishes it on the `tavrelin-live`
// channel (which also mirrors it to tavrelin.timer.v1), writes its activity
// entry and notifies subscribers. A running countdown writes nothing: screens
// compute the remaining time from `endsAt`.

import { recordActivity } from './activity';
import { notifyListeners, type Listener } from './createStore';
import type { ActivityDraft } from './activityEntries';
import { makeLocalId } from './ids';
import { dataClearedAt, readJson, STORAGE_KEYS } from './storage';
import { getSettings } from './settings';
import { createSyncChannel, type SyncChannel } from './syncChannel';
import { isPlausibleRecord } from './syncRules';
import {
  acceptIncoming,
  applyWrite,
  DEFAULT_TIMER_STATE,
  timerStateFromHash,
  transitions,
  warningFieldsFrom,
  type TimerState,
  type TimerTransition,
  type WarningFields,
  type WarningSource,
} from './timerRules';

export * from './timerRules';

export const TIMER_CHANNEL = 'tavrelin-live';


export interface TimerEngineDeps {
  channel: Pick<SyncChannel<TimerState>, 'start' | 'publish' | 'onState' | 'onRequest' | 'addWindowPeer'>;
  /** The state carried in the page address after "#sc=", or null. */
  readAddress: () => unknown;
  /** The mirrored copy in local storage, or null. */
  readStored: () => unknown;
  record: (draft: ActivityDraft) => void;
  now: () => number;
  newSessionId: (now: number) => string;
  /**
   * Where new timers take their warning thresholds from when no provider was
   * set: in the app, the settings store, loaded on demand in whichever window
   * starts the timer, so every window and display uses the same thresholds.
   */
  defaultWarnings?: () => WarningSource | null | undefined;
  /** When local data was last cleared; a page-address state from before it is ignored. */
  clearedAt?: () => number;
}

export interface TimerActions {
  setDuration(seconds: number): boolean;
  start(seconds?: number): boolean;
  pause(): boolean;
  resume(): boolean;
  toggle(): boolean;
  adjust(seconds: number): boolean;
  reset(): boolean;
  end(): boolean;
  standBy(): boolean;
  shutdown(): boolean;
  setMessage(text: string): boolean;
  showMessage(text: string): boolean;
  clearMessage(): boolean;
}

export interface TimerEngine {
  getSnapshot(): TimerState;
  subscribe(listener: Listener): () => void;
  actions: TimerActions;
  /** The settings store registers where new timers take their warning thresholds from. */
  setWarningProvider(provider: (() => WarningSource | null | undefined) | null): void;
  /** Sends the current state again (used after opening a display window). */
  republish(): void;
  /** Adds a window opened by this one (a display tab) to the channel's peers. */
  addWindowPeer(peer: Window): void;
}

export function createTimerEngine(deps: TimerEngineDeps): TimerEngine {
  let state: TimerState = { ...DEFAULT_TIMER_STATE };
  let initialised = false;
  let warningProvider: (() => WarningSource | null | undefined) | null = null;
  const listeners = new Set<Listener>();

  const notify = () => notifyListeners(listeners, 'timer');

  /** Applies the accept rule; answers whether the record was adopted. */
  const adopt = (incoming: unknown): boolean => {
    const next = acceptIncoming(state, incoming);
    if (!next) return false;
    state = next;
    return true;
  };

  const ensureInitialised = () => {
    if (initialised) return;
    initialised = true;
    deps.channel.onState((incoming) => {
      if (adopt(incoming)) notify();
    });
    deps.channel.onRequest(() => (state.revision > 0 ? state : null));
    // The address only seeds a window that has nothing newer: it goes through
    // the same accept rule as the stored copy, after the range checks that
    // every received record passes.
    adopt(safeRead(deps.readStored));
    const fromAddress = safeRead(deps.readAddress);
    if (isPlausibleRecord(fromAddress, deps.now(), safeClearedAt(deps))) adopt(fromAddress);
    deps.channel.start();
    notify();
  };

  const warning = (): WarningFields => {
    let source: WarningSource | null | undefined = null;
    try {
      source = (warningProvider ?? deps.defaultWarnings)?.();
    } catch {
      source = null;
    }
    return warningFieldsFrom(source);
  };

  const commit = (transition: TimerTransition | null, now: number): boolean => {
    if (!transition) return false;
    state = applyWrite(state, transition.changes, now);
    deps.channel.publish(state);
    if (transition.activity) {
      try {
        deps.record(transition.activity);
      } catch (error) {
        console.error('[Tavrelin] could not record timer activity', error);
      }
    }
    notify();
    return true;
  };

  const act = (build: (now: number) => TimerTransition | null): boolean => {
    ensureInitialised();
    const now = deps.now();
    return commit(build(now), now);
  };

  const actions: TimerActions = {
    setDuration: (seconds) => act(() => transitions.setDuration(state, seconds, warning())),
    start: (seconds) => act((now) => transitions.start(state, seconds, { now, sessionId: deps.newSessionId(now), warning: warning() })),
    pause: () => act((now) => transitions.pause(state, now)),
    resume: () => act((now) => transitions.resume(state, now)),
    toggle: () => act((now) => transitions.toggle(state, now)),
    adjust: (seconds) => act(() => transitions.adjust(state, seconds)),
    reset: () => act(() => transitions.reset(state)),
    end: () => act(() => transitions.end(state)),
    standBy: () => act(() => transitions.standBy(state)),
    shutdown: () => act(() => transitions.shutdown(state)),
    setMessage: (text) => act(() => transitions.setMessage(state, text)),
    showMessage: (text) => act(() => transitions.showMessage(state, text)),
    clearMessage: () => act(() => transitions.clearMessage()),
  };

  return {
    getSnapshot() {
      ensureInitialised();
      return state;
    },
    subscribe(listener) {
      ensureInitialised();
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    actions,
    setWarningProvider(provider) {
      warningProvider = provider;
    },
    republish() {
      ensureInitialised();
      if (state.revision > 0) deps.channel.publish(state);
    },
    addWindowPeer(peer) {
      ensureInitialised();
      deps.channel.addWindowPeer(peer);
    },
  };
}

function safeClearedAt(deps: TimerEngineDeps): number {
  try {
    return deps.clearedAt?.() ?? 0;
  } catch {
    return 0;
  }
}

function safeRead(read: () => unknown): unknown {
  try {
    return read();
  } catch {
    return null;
  }
}

function readAddressState(): unknown {
  if (typeof window === 'undefined') return null;
  return timerStateFromHash(window.location.hash);
}

/** This window's main countdown. */
export const timerEngine: TimerEngine = createTimerEngine({
  channel: createSyncChannel<TimerState>(TIMER_CHANNEL, STORAGE_KEYS.timer, {
    storedIsNewer: (raw, outgoing) => acceptIncoming(outgoing, JSON.parse(raw)) !== null,
  }),
  readAddress: readAddressState,
  clearedAt: dataClearedAt,
  readStored: () => readJson(STORAGE_KEYS.timer),
  record: (draft) => {
    recordActivity(draft);
  },
  now: () => Date.now(),
  newSessionId: (now) => makeLocalId('sc', now),
  defaultWarnings: () => getSettings(),
});

export const timerActions: TimerActions = timerEngine.actions;
export const getTimerState = (): TimerState => timerEngine.getSnapshot();
export const subscribeTimer = (listener: Listener): (() => void) => timerEngine.subscribe(listener);
export const setWarningProvider = (provider: (() => WarningSource | null | undefined) | null): void => timerEngine.setWarningProvider(provider);
