// The room bridge as the app runs it: real sockets, the app's stores, the
// window events. One bridge per main window, created by the bridge service.

import { recordActivity } from '../stores/activity';
import { announceRoomStatus, hostDeviceId, isHostDevice } from '../stores/collaboration/currentRoom';
import { createDecisionRunner } from '../stores/collaboration/decisions';
import { mediaInbox } from '../stores/collaboration/mediaInbox';
import { liveActions } from '../stores/live/liveSession';
import { timerActions } from '../stores/timer';
import type { DecisionDeps } from '../stores/collaboration/decisions';
import { createRoomBridge, type RoomBridge } from './roomBridge';
import { appSnapshotSources } from './snapshotSources';
import { browserSocket } from './socketLike';

/** The app's side of a decision runner; the socket comes from its owner. */
export const appDecisionDeps = (): Omit<DecisionDeps, 'isOpen' | 'send'> => ({
  inbox: mediaInbox,
  adjustTimer: (seconds) => timerActions.adjust(seconds),
  reorderUpcoming: (ids) => liveActions.reorderUpcoming(ids),
  record: (draft) => recordActivity(draft),
});

export function createAppRoomBridge(): RoomBridge {
  return createRoomBridge({
    deviceId: hostDeviceId(),
    isOwnDevice: isHostDevice,
    createSocket: browserSocket,
    now: () => Date.now(),
    inbox: mediaInbox,
    sources: appSnapshotSources,
    makeDecisions: (channel) => createDecisionRunner({ ...appDecisionDeps(), ...channel }),
    onStatus: announceRoomStatus,
  });
}
