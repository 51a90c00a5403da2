// Mounted by the shell: runs the start-up clean-up and installs the quit
// guard once per window (only the host's main window keeps it), and asks
// before quitting while timing is under way.

import { useEffect } from 'react';
import { hostWindowLabel, invokeNative, isInsideHost } from '../platform/native';
import { useStore } from '../stores/createStore';
import { endLeftoverLiveWork, isLiveWorkActive, markLiveWork, shutdownLiveWork } from '../stores/liveWork';
import { closeAllOutputWindows } from '../stores/outputsWindows';
import { Button, Dialog } from '../ui';
import { cancelQuit, quitNow, quitPromptStore, startSessionGuard } from './quitGuard';

let started = false;

function startOnce(): void {
  if (started) return;
  started = true;
  void startSessionGuard({
    insideHost: isInsideHost,
    windowLabel: hostWindowLabel,
    appRunId: () => invokeNative('app_run_id'),
    isLiveWorkActive,
    markLiveWork,
    endLeftoverLiveWork,
    shutdownLiveWork,
    closeOutputWindows: () => closeAllOutputWindows(),
    quitApp: () => invokeNative('quit_app'),
  });
}

export function SessionGuard() {
  const asking = useStore(quitPromptStore);
  useEffect(startOnce, []);
  return (
    <Dialog
      open={asking}
      alert
      title="End the current session and quit?"
      description="Tavrelin is still timing. Quitting will end the current timer, close every display, and finish the active programme session."
      onDismiss={cancelQuit}
      footer={
        <>
          <Button onClick={cancelQuit}>Keep Tavrelin Open</Button>
          <Button variant="danger" onClick={() => void quitNow()}>
            End Session &amp; Quit
          </Button>
        </>
      }
    />
  );
}
