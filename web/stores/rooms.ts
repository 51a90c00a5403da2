// The timer-room store: up to eight standalone countdowns, identical in every
// window through the tavrelin-timer-rooms channel. The channel's mirror key is
// the rooms' only saved copy, so rooms (and running countdowns) survive a
// restart.

import {
  acceptRoomsState,
  adjustRoomIn,
  commitRooms,
  createRoomIn,
  loadRoomsState,
  newRoomId,
  pauseRoomIn,
  removeRoomFrom,
  renameRoomIn,
  resetRoomIn,
  setRoomDurationIn,
  startRoomIn,
  type RoomsState,
  type TimerRoom,
} from './roomsModel';
import { readJson, STORAGE_KEYS } from './storage';
import { createSyncChannel, type SyncChannel } from './syncChannel';

export const ROOMS_CHANNEL = 'tavrelin-timer-rooms';

type Listener = () => void;

let state: RoomsState | null = null;
let channel: SyncChannel<RoomsState> | null = null;
const listeners = new Set<Listener>();

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error('[Tavrelin] Room subscriber failed:', error);
    }
  }
}

function ensureStarted(): RoomsState {
  if (state) return state;
  const ch = createSyncChannel<RoomsState>(ROOMS_CHANNEL, STORAGE_KEYS.timerRooms);
  channel = ch;
  state = loadRoomsState(readJson(STORAGE_KEYS.timerRooms), Date.now());
  ch.onState((received) => {
    if (!state) return;
    const accepted = acceptRoomsState(state, received, Date.now());
    if (!accepted) return;
    state = accepted;
    notify();
  });
  ch.onRequest(() => state);
  ch.start();
  return state;
}

function commit(rooms: TimerRoom[] | null): boolean {
  const current = ensureStarted();
  if (!rooms) return false;
  state = commitRooms(current, rooms, Date.now());
  channel?.publish(state);
  notify();
  return true;
}

export function getRoomsState(): RoomsState {
  return ensureStarted();
}

export function subscribeRooms(listener: Listener): () => void {
  listeners.add(listener);
  ensureStarted();
  return () => {
    listeners.delete(listener);
  };
}

export function findRoom(id: string): TimerRoom | undefined {
  return ensureStarted().rooms.find((r) => r.id === id);
}

/** Adds a ready five-minute room; null when eight rooms exist or the name is blank. */
export function createRoom(name: string): string | null {
  const current = ensureStarted();
  const now = Date.now();
  const id = newRoomId(now);
  return commit(createRoomIn(current.rooms, name, id, now)) ? id : null;
}

export const renameRoom = (id: string, name: string) => commit(renameRoomIn(ensureStarted().rooms, id, name));
export const setRoomDuration = (id: string, seconds: number) => commit(setRoomDurationIn(ensureStarted().rooms, id, seconds));
export const startRoom = (id: string) => commit(startRoomIn(ensureStarted().rooms, id, Date.now()));
export const pauseRoom = (id: string) => commit(pauseRoomIn(ensureStarted().rooms, id, Date.now()));
export const resetRoom = (id: string) => commit(resetRoomIn(ensureStarted().rooms, id));
export const adjustRoom = (id: string, seconds: number) => commit(adjustRoomIn(ensureStarted().rooms, id, seconds));
export const removeRoom = (id: string) => commit(removeRoomFrom(ensureStarted().rooms, id));

export function resetRoomsStoreForTests(): void {
  channel?.stop();
  channel = null;
  state = null;
  listeners.clear();
}
