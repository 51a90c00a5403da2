// Leaving the cloud: every internet-facing piece of this window stops, the
// local tools go on untouched. Features that open cloud connections register
// how they end them.

import { invokeNative, isInsideHost } from '../../platform/native';
import { removeSessionKey, SESSION_KEYS, WINDOW_EVENTS } from '../storage';

type CloudStopper = () => void;
const stoppers = new Set<CloudStopper>();

/** Registers work to end when the app leaves the cloud; returns the unregister function. */
export function onLeaveCloud(stop: CloudStopper): () => void {
  stoppers.add(stop);
  return () => stoppers.delete(stop);
}

export function leaveCloud(): void {
  for (const stop of [...stoppers]) {
    try {
      stop();
    } catch (error) {
      console.error('[Tavrelin] leaving the cloud failed for one feature', error);
    }
  }
  // Internet display links of timer rooms end with the cloud.
  removeSessionKey(SESSION_KEYS.roomDisplayLinks);
  removeSessionKey(SESSION_KEYS.activeCloudRoom);
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.roomChanged, { detail: null }));
  if (isInsideHost()) {
    invokeNative('stop_collaboration_room').catch(() => {
      /* no room was running */
    });
  }
}
