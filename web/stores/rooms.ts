// The timer-room store: up to eight standalone countdowns, identical in every
// window through the tavrelin-timer-rooms channel. The channel's mirror key is
// the rooms' only saved copy, so rooms (and running countdowns) survive a
// restart.

import { createStore, type Store } from './createStore';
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
import { createSyncChannel, type SyncChannel } from './syncChannel';

export const ROOMS_CHANNEL = 'tavrelin-timer-rooms';

let channel: SyncChannel<RoomsState> | null = null;

function makeStore(): Store<RoomsState> {
  return createStore<RoomsState>({
    load: () => loadRoomsState(readJson(STORAGE_KEYS.timerRooms), Date.now()),
    start: (store) => {
      const ch = createSyncChannel<RoomsState>(ROOMS_CHANNEL, STORAGE_KEYS.timerRooms);
      channel = ch;
      ch.onState((received) => {
        const accepted = acceptRoomsState(store.getSnapshot(), received, Date.now());
        if (accepted) store.set(accepted);
      });
      ch.onRequest(() => store.getSnapshot());
      ch.start();
    },
  });
}

export let roomsStore = makeStore();

function commit(rooms: TimerRoom[] | null): boolean {
  if (!rooms) return false;
  const next = commitRooms(roomsStore.getSnapshot(), rooms, Date.now());
  channel?.publish(next);
  roomsStore.set(next);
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
  channel?.stop();
  channel = null;
  roomsStore = makeStore();
}
