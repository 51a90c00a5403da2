import { useSyncExternalStore } from 'react';
import { getActiveSession, subscribeLiveSession } from '../../stores/live/liveSession';
import { getTimerState, subscribeTimer, timerPhase } from '../../stores/timer';
import { blocksInstall, blocksPrompt } from '../../stores/updates/updateRules';

function subscribe(listener: () => void): () => void {
  const stopTimer = subscribeTimer(listener);
  const stopSession = subscribeLiveSession(listener);
  // Running turns into overtime without a change of state.
  const tick = window.setInterval(listener, 1000);
  return () => {
    stopTimer();
    stopSession();
    window.clearInterval(tick);
  };
}

const promptBlocked = () => blocksPrompt(timerPhase(getTimerState()), getActiveSession() !== null);
const installBlocked = () => blocksInstall(timerPhase(getTimerState()), getActiveSession() !== null);

/** Whether timing holds the automatic prompt back, and whether it refuses an install. */
export function useTimingBlocks(): { promptBlocked: boolean; installBlocked: boolean } {
  return {
    promptBlocked: useSyncExternalStore(subscribe, promptBlocked, promptBlocked),
    installBlocked: useSyncExternalStore(subscribe, installBlocked, installBlocked),
  };
}
