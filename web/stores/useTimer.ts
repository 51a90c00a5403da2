// Screen binding of the main countdown: the snapshot with the remaining time,
// phase, colour and clock text evaluated for the moment of rendering, plus
// the actions.

import { useSyncExternalStore } from 'react';
import { getTimerState, subscribeTimer, timerActions, type TimerActions } from './timer';
import { evaluateTimer, type TimerEvaluation, type TimerState } from './timerRules';
import { useCountdownNow } from './useCountdownClock';

export function useTimerState(): TimerState {
  return useSyncExternalStore(subscribeTimer, getTimerState, getTimerState);
}

export interface TimerView extends TimerEvaluation {
  actions: TimerActions;
}

export function useTimer(): TimerView {
  const state = useTimerState();
  const now = useCountdownNow(state.endsAt);
  return { ...evaluateTimer(state, now), actions: timerActions };
}
