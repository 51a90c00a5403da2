// The timer-room store: up to eight standalone countdowns, identical in every
// window through the tavrelin-timer-rooms channel. The channel's mirror key is
// the rooms' only saved copy, so rooms (and running countdowns) survive a
// restart.

import { createSyncedStore, type SyncedStore } from './createSyncedStore';
import { randomUuid } from './ids';
import {
  acceptRoomsState,
  adjustRoomIn,
  commitRooms,
  createRoomIn,
  loadRoomsState,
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

export const ROOMS_CHANNEL = 'tavrelin-timer-rooms';

function makeStore(): SyncedStore<RoomsState> {
  return createSyncedStore<RoomsState>({
    channel: ROOMS_CHANNEL,
    mirrorKey: STORAGE_KEYS.timerRooms,
    load: () => loadRoomsState(readJson(STORAGE_KEYS.timerRooms), Date.now()),
    accept: (current, received) => acceptRoomsState(current, received, Date.now()),
    answer: (state) => state,
  });
}

export let roomsStore = makeStore();

function commit(rooms: TimerRoom[] | null): boolean {
  if (!rooms) return false;
  roomsStore.commit(commitRooms(roomsStore.getSnapshot(), rooms, Date.now()));
  return true;
}

const roomsNow = () => roomsStore.getSnapshot().rooms;

export const getRoomsState = (): RoomsState => roomsStore.getSnapshot();
export const subscribeRooms = (listener: () => void): (() => void) => roomsStore.subscribe(listener);
export const findRoom = (id: string): TimerRoom | undefined => roomsNow().find((r) => r.id === id);

/** Adds a ready five-minute room; null when eight rooms exist or the name is blank. */
export function createRoom(name: string): string | null {
  const id = randomUuid();
  return commit(createRoomIn(roomsNow(), name, id, Date.now())) ? id : null;
}

export const renameRoom = (id: string, name: string) => commit(renameRoomIn(roomsNow(), id, name));
export const setRoomDuration = (id: string, seconds: number) => commit(setRoomDurationIn(roomsNow(), id, seconds));
export const startRoom = (id: string) => commit(startRoomIn(roomsNow(), id, Date.now()));
export const pauseRoom = (id: string) => commit(pauseRoomIn(roomsNow(), id, Date.now()));
export const resetRoom = (id: string) => commit(resetRoomIn(roomsNow(), id));
export const adjustRoom = (id: string, seconds: number) => commit(adjustRoomIn(roomsNow(), id, seconds));
export const removeRoom = (id: string) => commit(removeRoomFrom(roomsNow(), id));

export function resetRoomsStoreForTests(): void {
  roomsStore.stopChannel();
  roomsStore = makeStore();
}
