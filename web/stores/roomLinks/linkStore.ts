// The internet display links of this window, one per timer room, kept in
// the window's session storage: they survive a reload of the main window and
// end with the application. Removing a link first tells the publisher (the
// window event) so it can say goodbye to the relay before the link is gone.

import type { RoomDescriptor } from '../../collaboration/protocol';
import { onLeaveCloud } from '../account/leaveCloud';
import { createStore, type Store } from '../createStore';
import { readSessionKey, SESSION_KEYS, WINDOW_EVENTS, writeSessionKey } from '../storage';
import { loadLinks, withConnection, withLink, type LinkConnection, type RoomDisplayLink } from './linkRules';

function makeStore(): Store<RoomDisplayLink[]> {
  return createStore<RoomDisplayLink[]>({
    load: () => loadLinks(readSessionKey(SESSION_KEYS.roomDisplayLinks), Date.now()),
    start: () => {
      // Signing out, or choosing local tools only, ends every link.
      onLeaveCloud(removeAllRoomLinks);
    },
  });
}

export let roomLinksStore = makeStore();

function save(links: RoomDisplayLink[]): void {
  roomLinksStore.set(links);
  writeSessionKey(SESSION_KEYS.roomDisplayLinks, JSON.stringify(links));
}

export const getRoomLinks = (): RoomDisplayLink[] => roomLinksStore.getSnapshot();
export const findRoomLink = (timerRoomId: string): RoomDisplayLink | undefined => getRoomLinks().find((l) => l.timerRoomId === timerRoomId);

/** Gives the room a new link (replacing any it had), connecting. */
export function setRoomLink(timerRoomId: string, descriptor: RoomDescriptor): void {
  save(withLink(getRoomLinks(), timerRoomId, descriptor, Date.now()));
}

/** Shown at once; saved with the next change of the list. */
export function setRoomLinkConnection(timerRoomId: string, connection: LinkConnection): void {
  const next = withConnection(getRoomLinks(), timerRoomId, connection);
  if (next) roomLinksStore.set(next);
}

/** Ends the room's link: the publisher hears of it first, then the link is deleted. */
export function removeRoomLink(timerRoomId: string): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.roomDisplayEnd, { detail: timerRoomId }));
  const links = getRoomLinks();
  if (!links.some((l) => l.timerRoomId === timerRoomId)) return;
  save(links.filter((l) => l.timerRoomId !== timerRoomId));
}

export function removeAllRoomLinks(): void {
  for (const link of getRoomLinks()) removeRoomLink(link.timerRoomId);
}

export function resetRoomLinksStoreForTests(): void {
  roomLinksStore = makeStore();
}
