// Runs the internet display link publisher in the main window of the desktop
// host while the account is signed in. Signing out or choosing guest mode
// unmounts it, which closes every link's socket.

import { useEffect } from 'react';
import { accountStore } from '../stores/account';
import { hostDeviceId } from '../stores/collaboration/currentRoom';
import { useStore } from '../stores/createStore';
import { createLinkPublisher } from '../stores/roomLinks/publisher';
import { removeRoomLink, roomLinksStore, setRoomLinkConnection } from '../stores/roomLinks/linkStore';
import { roomsStore } from '../stores/rooms';
import { WINDOW_EVENTS } from '../stores/storage';
import { useMainHostWindow } from './RoomBridgeService';
import { browserSocket } from './socketLike';

export function RoomLinkPublisherService() {
  const { mode } = useStore(accountStore);
  const main = useMainHostWindow();
  if (mode !== 'authenticated' || !main) return null;
  return <ActivePublisher />;
}

function ActivePublisher() {
  useEffect(() => {
    const publisher = createLinkPublisher({
      links: roomLinksStore,
      setConnection: setRoomLinkConnection,
      removeLink: removeRoomLink,
      rooms: roomsStore,
      openSocket: browserSocket,
      deviceId: hostDeviceId,
      events: window,
      endEventName: WINDOW_EVENTS.roomDisplayEnd,
    });
    return () => publisher.stop();
  }, []);
  return null;
}
