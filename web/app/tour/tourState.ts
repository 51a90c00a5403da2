// Whether the guided tour should open, and how to open it again.

import { readRaw, removeKey, STORAGE_KEYS, WINDOW_EVENTS, writeRaw } from '../../stores/storage';

const COMPLETE = 'complete';

export function tourCompleted(): boolean {
  return readRaw(STORAGE_KEYS.tour) === COMPLETE;
}

/** Skipping and finishing both mark the tour done, so it does not open again by itself. */
export function markTourComplete(): void {
  writeRaw(STORAGE_KEYS.tour, COMPLETE);
}

/** "Start guided tour" (Settings, Help): forget the marker and open the tour at step 1. */
export function restartTour(): void {
  removeKey(STORAGE_KEYS.tour);
  window.dispatchEvent(new Event(WINDOW_EVENTS.restartTour));
}
