// Mounted by the shell: starts remote control in the host's main window.

import { useEffect } from 'react';
import { startRemoteControl } from './controlService';

export function RemoteControlService() {
  useEffect(() => {
    void startRemoteControl();
  }, []);
  return null;
}
