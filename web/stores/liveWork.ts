// Timing work under way in this window: the main timer is not idle or a live
// programme session is active. Guards destructive actions such as clearing
// local data, and is what the quit sequence and the start-up clean-up end.

import { endProgramme, endRecoveredProgramme, getActiveSession, subscribeLiveSession } from './live/liveSession';
import { getTimerState, subscribeTimer, timerActions } from './timer';

export function isLiveWorkActive(): boolean {
  return getTimerState().live || getActiveSession() !== null;
}

export function subscribeLiveWork(listener: () => void): () => void {
  const stopTimer = subscribeTimer(listener);
  const stopSession = subscribeLiveSession(listener);
  return () => {
    stopTimer();
    stopSession();
  };
}

/** The timing work live at one moment: the programme session and the timer's run. */
export interface LiveWorkMark {
  sessionId: string | null;
  timerRunId: string | null;
}

export function markLiveWork(): LiveWorkMark {
  const timer = getTimerState();
  return { sessionId: getActiveSession()?.id ?? null, timerRunId: timer.live ? timer.sessionId : null };
}

/**
 * After a start of the application that followed a crash or forced quit:
 * close the work the earlier process left live, with an honest end. A live
 * programme ends at the last moment it was known to run. Only the marked
 * work is ended: a programme or timer started since then belongs to this run,
 * and so does work started after `runStartedAt` (epoch ms of this process's
 * start, when known), which a reload early in the run can see at its mark.
 */
export function endLeftoverLiveWork(mark: LiveWorkMark, runStartedAt: number | null = null): void {
  const startedThisRun = (at: number | null) => runStartedAt !== null && at !== null && at >= runStartedAt;
  const session = getActiveSession();
  if (session !== null) {
    if (session.id === mark.sessionId && !startedThisRun(session.actualStart)) endRecoveredProgramme();
    return;
  }
  const timer = getTimerState();
  if (timer.live && timer.sessionId === mark.timerRunId && !startedThisRun(timer.startedAt)) timerActions.end();
}

/** Quitting: finish live work without asking (the caller has asked already). */
export function shutdownLiveWork(): void {
  if (getActiveSession() !== null) endProgramme();
  timerActions.shutdown();
}
