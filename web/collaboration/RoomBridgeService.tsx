// Mounts the room bridge in the main window of the desktop host while the
// account is signed in, and draws its floating notification card. Signing
// out or choosing guest mode unmounts it, which closes the room's socket.

import { useEffect, useState } from 'react';
import { accountStore, onLeaveCloud } from '../stores/account';
import { useStore } from '../stores/createStore';
import { onDecisionRequested, onRoomChanged, readRoomDescriptor, readStoredCloudRoom } from '../stores/collaboration/currentRoom';
import { mediaInbox } from '../stores/collaboration/mediaInbox';
import { hostWindowLabel, invokeNative, isInsideHost } from '../platform/native';
import { createAppRoomBridge } from './appBridge';
import { NotificationCard } from './NotificationCard';
import type { BridgeState } from './roomBridge';
import type { ReadableStore } from '../stores/createStore';

export function useMainHostWindow(): boolean {
  const [main, setMain] = useState(false);
  useEffect(() => {
    if (!isInsideHost()) return;
    let alive = true;
    void hostWindowLabel().then((label) => {
      if (alive) setMain(label === 'main');
    });
    return () => {
      alive = false;
    };
  }, []);
  return main;
}

export function RoomBridgeService() {
  const { mode } = useStore(accountStore);
  const main = useMainHostWindow();
  useEffect(() => onLeaveCloud(() => mediaInbox.clear()), []);
  if (mode !== 'authenticated' || !main) return null;
  return <ActiveRoomBridge />;
}

function ActiveRoomBridge() {
  const [bridgeState, setBridgeState] = useState<ReadableStore<BridgeState> | null>(null);
  useEffect(() => {
    const bridge = createAppRoomBridge();
    let announced = false;
    const stopRoom = onRoomChanged((room) => {
      announced = true;
      bridge.setRoom(room);
    });
    const stopDecisions = onDecisionRequested(({ kind, requestId, decision }) => bridge.decide(kind, requestId, decision));
    invokeNative('get_collaboration_room')
      .then((answer) => readRoomDescriptor(answer))
      .catch(() => null)
      .then((local) => {
        if (!announced) bridge.setRoom(local ?? readStoredCloudRoom());
      });
    setBridgeState(bridge.state);
    return () => {
      stopRoom();
      stopDecisions();
      bridge.stop();
    };
  }, []);
  return bridgeState ? <NotificationCard bridge={bridgeState} /> : null;
}
