// Screen bindings of the output and timer-room stores.

import { useEffect, useReducer, useSyncExternalStore } from 'react';
import { getOutputsState, subscribeOutputs } from '../stores/outputs';
import { isIdentifying, outputIndexOf, outputOrFallback, type OutputRecord, type OutputsState } from '../stores/outputsModel';
import { getRoomsState, subscribeRooms } from '../stores/rooms';
import type { RoomsState } from '../stores/roomsModel';
import { useNow } from './useNow';

/** The identify screen ends this long after its end instant, without a store write. */
const IDENTIFY_REFRESH_SLACK_MS = 50;
/** Room countdowns are re-read this often. */
export const ROOM_REFRESH_MS = 250;

export function useOutputsState(): OutputsState {
  return useSyncExternalStore(subscribeOutputs, getOutputsState, getOutputsState);
}

export interface OutputView {
  output: OutputRecord;
  identifying: boolean;
  index: number;
}

/** One output (the first one for an unknown id) with its identifying flag. */
export function useOutputView(id: string): OutputView {
  const state = useOutputsState();
  const output = outputOrFallback(state.outputs, id);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const until = output.identifyUntil;
  const identifying = isIdentifying(output, Date.now());
  useEffect(() => {
    if (until === null) return undefined;
    const delay = until - Date.now() + IDENTIFY_REFRESH_SLACK_MS;
    if (delay <= 0) return undefined;
    const timer = setTimeout(rerender, delay);
    return () => clearTimeout(timer);
  }, [until]);
  return { output, identifying, index: outputIndexOf(state.outputs, output.id) };
}

export function useRoomsState(): RoomsState {
  return useSyncExternalStore(subscribeRooms, getRoomsState, getRoomsState);
}

/** The rooms and the instant to evaluate them at, refreshed every 250 ms while `ticking`. */
export function useRoomsNow(ticking = true): { rooms: RoomsState; now: number } {
  const rooms = useRoomsState();
  const now = useNow(ROOM_REFRESH_MS, ticking);
  return { rooms, now };
}
