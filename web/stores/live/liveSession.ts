// The live session store: the one running programme of this installation,
// kept under tavrelin.livesession.v1 (the key is removed when there is no
// session). The main window is its only writer; other windows follow through
// storage events. Every item that becomes current restarts the one main
// countdown (timer.ts) with the item's allocation, and the run id of that
// countdown is kept on the item, so a reloaded console can tell whether the
// live timer still counts the current item.
//
// Actions that touch both the timer and the session change the timer first,
// then store the session.

import { recordActivity } from '../activity';
import { programmeActivity, type ActivityDraft } from '../activityEntries';
import { createStore, useStore } from '../createStore';
import { makeLocalId } from '../ids';
import { getProgramme, setStatus as setProgrammeStatus } from '../programmes/programmes';
import type { Programme } from '../programmes/programmeModel';
import { getSettings } from '../settings';
import { readJson, removeKey, STORAGE_KEYS, writeJson } from '../storage';
import { getTimerState, timerActions } from '../timer';
import { scheduledStart as programmeScheduledStart } from '../../formats/programmeTime';
import { formatTimerClock } from '../../formats/timerClock';
import { fireMacro } from '../../propresenter/client';
import { mayLaunchProgramme } from './liveAccess';
import { LIVE_SESSION_CHANGED_EVENT, normaliseLiveSession, type LiveItem, type LiveSession } from './liveModel';
import {
  buildSession,
  completeCurrent,
  currentIndex,
  currentItem,
  finishSession,
  lastKnownRunningMoment,
  makeCurrent,
  nextUpcoming,
  reorderUpcomingItems,
  skipBetween,
  updateCurrentItem,
} from './liveRules';
import { applyRecoveryChanges, recoveredByChanges, type RecoveryChange } from './paceRecovery';
import { getReport, writeSessionReport } from './reports';

/** The timer message of the countdown to a programme's scheduled start. */
export const PRE_EVENT_MESSAGE = 'EVENT STARTING SOON';

/** Whether the main timer is live as the countdown to a scheduled start. */
export function isPreEventCountdown(state: { live: boolean; message: string }): boolean {
  return state.live && state.message === PRE_EVENT_MESSAGE;
}

const readStored = (): LiveSession | null => normaliseLiveSession(readJson(STORAGE_KEYS.liveSession));

const store = createStore<LiveSession | null>({
  load: readStored,
  start: (self) => {
    const loaded = self.getSnapshot();
    if (loaded && loaded.status === 'completed' && getReport(loaded.id) === null) writeSessionReport(loaded);
    if (typeof window !== 'undefined') {
      window.addEventListener('storage', (event) => {
        if (event.key === STORAGE_KEYS.liveSession) self.set(readStored());
      });
    }
  },
});

// ------------------------------------------------------------- readers

/** The stored session, whatever its status. */
export function getLiveSession(): LiveSession | null {
  return store.getSnapshot();
}

/** The session only while it is live. */
export function getActiveSession(): LiveSession | null {
  const session = store.getSnapshot();
  return session && session.status === 'live' ? session : null;
}

export const subscribeLiveSession = store.subscribe;
export const liveSessionStore = { getSnapshot: getLiveSession, subscribe: subscribeLiveSession };

export function useLiveSession(): LiveSession | null {
  return useStore(liveSessionStore);
}

export function useActiveSession(): LiveSession | null {
  return useStore(liveSessionStore, (session) => (session && session.status === 'live' ? session : null));
}

// ------------------------------------------------------------- writing

function announce(): void {
  if (typeof window === 'undefined') return;
  try {
    window.dispatchEvent(new Event(LIVE_SESSION_CHANGED_EVENT));
  } catch (error) {
    console.error('[Tavrelin] live session listener failed', error);
  }
}

function save(session: LiveSession | null, now: number): LiveSession | null {
  const next = session === null ? null : { ...session, updatedAt: now };
  if (next === null) removeKey(STORAGE_KEYS.liveSession);
  else writeJson(STORAGE_KEYS.liveSession, next);
  store.set(next);
  announce();
  return next;
}

const newId = (now: number) => (prefix: 'ls' | 'lsi') => makeLocalId(prefix, now);

function fireSettingsMacro(which: 'launch' | 'end'): void {
  const settings = getSettings();
  if (!settings.proPresenterEnabled) return;
  fireMacro(which === 'launch' ? settings.proPresenterLaunchMacroId : settings.proPresenterEndMacroId);
}

/** Starts the main timer for the item and makes it current (the session is not stored here). */
function beginItem(session: LiveSession, item: LiveItem, instant: number): LiveSession {
  timerActions.start(item.adjustedDuration);
  fireMacro(item.proPresenterMacroId);
  return makeCurrent(session, item.id, instant, getTimerState().sessionId);
}

function sessionFor(programme: Programme, now: number): LiveSession | null {
  if (programme.items.length === 0) return null;
  return buildSession(programme, programmeScheduledStart(programme, now), now, newId(now));
}

// ------------------------------------------------------------- actions

/** Opens the programme in the console, waiting for the operator. */
export function launch(programme: Programme): LiveSession | null {
  if (!mayLaunchProgramme(programme)) return null;
  const now = Date.now();
  const session = sessionFor(programme, now);
  if (!session) return null;
  // The stage shows what the audience is about to see: the first item's
  // length, idle. A timer still counting (a Quick Timer) is reset first, with
  // its own entry.
  const first = session.items[0];
  if (getTimerState().live) timerActions.reset();
  timerActions.setDuration(first.adjustedDuration);
  timerActions.clearMessage();
  const saved = save(session, now);
  fireSettingsMacro('launch');
  recordActivity(programmeActivity.launched(programme.name, formatTimerClock(getTimerState().originalDuration), first.title));
  return saved;
}

/** Launches and begins the first item at once (automatic start). */
export function start(programme: Programme): LiveSession | null {
  const now = Date.now();
  const session = sessionFor(programme, now);
  if (!session) return null;
  fireSettingsMacro('launch');
  const first = session.items[0];
  const saved = save(beginItem(session, first, now), now);
  recordActivity(programmeActivity.startedAutomatically(programme.name, session.items.length, first.title));
  return saved;
}

/** Takes the programme's name and schedule before the first item starts; re-aims a pre-event countdown. */
export function updateSchedule(programme: Programme): boolean {
  const session = getActiveSession();
  if (!session || session.programmeId !== programme.id || session.currentItemId !== null) return false;
  const now = Date.now();
  const scheduled = programmeScheduledStart(programme, now);
  const timer = getTimerState();
  if (timer.live && timer.message === PRE_EVENT_MESSAGE) {
    const seconds = scheduled === null ? 0 : Math.ceil((scheduled - now) / 1000);
    if (seconds <= 0) {
      timerActions.end();
    } else {
      const paused = timer.endsAt === null;
      timerActions.start(seconds);
      timerActions.setMessage(PRE_EVENT_MESSAGE);
      if (paused) timerActions.pause();
    }
  }
  save({ ...session, programmeName: programme.name, scheduledStart: scheduled }, now);
  return true;
}

/**
 * Begins the item and stores the session. The first item to begin, however
 * it was chosen, starts the programme: the timer message (a pre-event
 * countdown's) is cleared, the actual start becomes now and the entry is
 * "Programme started"; otherwise `entry` is written.
 */
function beginAndStore(session: LiveSession, target: LiveItem, now: number, entry: ActivityDraft): void {
  const starting = session.currentItemId === null;
  if (starting) timerActions.clearMessage();
  save(beginItem(starting ? { ...session, actualStart: now } : session, target, now), now);
  recordActivity(starting ? programmeActivity.startedByHand(session.programmeName, target.title) : entry);
}

export function startFirstItem(): boolean {
  const session = getActiveSession();
  if (!session || session.currentItemId !== null) return false;
  const first = nextUpcoming(session, -1);
  if (!first) return false;
  beginAndStore(session, first, Date.now(), programmeActivity.startedByHand(session.programmeName, first.title));
  return true;
}

export function nextItem(): boolean {
  const session = getActiveSession();
  if (!session) return false;
  const now = Date.now();
  const target = nextUpcoming(session);
  const completed = completeCurrent(session, now);
  if (!target) {
    save(completed, now);
    return true;
  }
  beginAndStore(completed, target, now, programmeActivity.movedToNext(target.title));
  return true;
}

export function goToItem(itemId: string): boolean {
  const session = getActiveSession();
  if (!session || itemId === session.currentItemId) return false;
  const targetIndex = session.items.findIndex((item) => item.id === itemId);
  if (targetIndex < 0) return false;
  const now = Date.now();
  const from = currentIndex(session);
  let next = completeCurrent(session, now);
  if (targetIndex > from) next = skipBetween(next, from, targetIndex);
  const target = next.items[targetIndex];
  beginAndStore(next, target, now, programmeActivity.itemSelected(target.title));
  return true;
}

export function previousItem(): boolean {
  const session = getActiveSession();
  if (!session) return false;
  const index = currentIndex(session);
  if (index <= 0) return false;
  return goToItem(session.items[index - 1].id);
}

/** Adjusts the main timer, and the current item's allocation with it. */
export function adjust(seconds: number): boolean {
  if (!Number.isFinite(seconds)) return false;
  const changed = timerActions.adjust(seconds);
  const session = getActiveSession();
  const current = session ? currentItem(session) : null;
  if (session && current) {
    save(updateCurrentItem(session, (item) => ({ ...item, adjustedDuration: Math.max(0, item.adjustedDuration + seconds) })), Date.now());
  }
  return changed;
}

export function applyRecovery(changes: readonly RecoveryChange[]): boolean {
  const session = getActiveSession();
  if (!session) return false;
  const next = applyRecoveryChanges(session, changes);
  if (!next) return false;
  const now = Date.now();
  recordActivity(programmeActivity.recoveryApproved(changes.length, Math.round(recoveredByChanges(changes) / 60)));
  save(next, now);
  return true;
}

export function reorderUpcoming(orderedIds: readonly string[]): boolean {
  const session = getActiveSession();
  if (!session) return false;
  const next = reorderUpcomingItems(session, orderedIds);
  if (!next) return false;
  save(next, Date.now());
  recordActivity(programmeActivity.upcomingReordered(orderedIds.length));
  return true;
}

/** Restarts the current item from its plan. */
export function resetItem(): boolean {
  const session = getActiveSession();
  const current = session ? currentItem(session) : null;
  if (!session || !current) return false;
  const now = Date.now();
  timerActions.start(current.plannedDuration);
  const runId = getTimerState().sessionId;
  save(updateCurrentItem(session, (item) => ({ ...item, adjustedDuration: item.plannedDuration, actualStart: now, timerRunId: runId })), now);
  return true;
}

/** Whether the main timer is the run started for the current item (a pause keeps the run). */
export function timerCountsCurrentItem(session: LiveSession): boolean {
  const current = currentItem(session);
  const timer = getTimerState();
  return current !== null && timer.live && current.timerRunId !== undefined && timer.sessionId === current.timerRunId;
}

/**
 * Makes the main timer count the current item again when it does not (it
 * was ended, or another countdown replaced it); leaves it alone otherwise.
 */
export function resumeSession(): boolean {
  const session = getActiveSession();
  const current = session ? currentItem(session) : null;
  if (!session || !current) return false;
  if (timerCountsCurrentItem(session)) return true;
  const now = Date.now();
  timerActions.start(current.adjustedDuration > 0 ? current.adjustedDuration : current.plannedDuration);
  const runId = getTimerState().sessionId;
  save(updateCurrentItem(session, (item) => ({ ...item, timerRunId: runId })), now);
  return true;
}

function finish(instant: number): LiveSession | null {
  const session = getActiveSession();
  if (!session) return null;
  // The stage clears: the timer is reset (with its entry) and the displays
  // show their standby look until the operator sets or starts a timer.
  timerActions.reset();
  timerActions.standBy();
  const finished = save(finishSession(session, instant), Date.now());
  if (!finished) return null;
  writeSessionReport(finished);
  const programme = getProgramme(finished.programmeId);
  if (programme && programme.status !== 'completed') setProgrammeStatus(programme.id, 'completed');
  fireSettingsMacro('end');
  return finished;
}

export function endProgramme(): boolean {
  const finished = finish(Date.now());
  if (!finished) return false;
  recordActivity(programmeActivity.ended(finished.programmeName));
  return true;
}

/** Ends a session the previous run of the application left live, at the last moment it was known to run. */
export function endRecoveredProgramme(): boolean {
  const session = getActiveSession();
  if (!session) return false;
  return finish(lastKnownRunningMoment(session)) !== null;
}

export function clear(): void {
  store.getSnapshot();
  save(null, Date.now());
}

export const liveActions = {
  launch,
  start,
  updateSchedule,
  startFirstItem,
  nextItem,
  previousItem,
  goToItem,
  adjust,
  applyRecovery,
  reorderUpcoming,
  resetItem,
  resumeSession,
  endProgramme,
  endRecoveredProgramme,
  clear,
};
