// Mounted by the shell: starts remote control in the host's main window.

import { useEffect } from 'react';
import { startRemoteControl, windowPublisher } from './controlService';

// Subscribed to the stores as this module loads, before any screen renders
// and subscribes: a change then reaches controllers before the screens
// re-render it, not after.
windowPublisher();

export function RemoteControlService() {
  useEffect(() => {
    void startRemoteControl();
  }, []);
  return null;
}
