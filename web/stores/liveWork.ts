// Timing work under way in this window: the main timer is not idle or a live
// programme session is active. Guards destructive actions such as clearing
// local data, and is what the quit sequence and the start-up clean-up end.
//
// The live programme session store joins here when it exists: its active
// session counts as live work, `endLeftoverLiveWork` ends it with
// `endRecoveredProgramme`, and `shutdownLiveWork` with `endProgramme`.

import { getTimerState, subscribeTimer, timerActions } from './timer';

export function isLiveWorkActive(): boolean {
  return getTimerState().live;
}

export function subscribeLiveWork(listener: () => void): () => void {
  return subscribeTimer(listener);
}

/**
 * After a start of the application that followed a crash or forced quit:
 * close the work the earlier process left live, with an honest end.
 */
export function endLeftoverLiveWork(): void {
  if (getTimerState().live) timerActions.end();
}

/** Quitting: finish live work without asking (the caller has asked already). */
export function shutdownLiveWork(): void {
  timerActions.shutdown();
}
