// The dialog that follows a manual update check.

import { useStore } from '../../stores/createStore';
import { closeManualCheck, installFromManualCheck, manualCheckStore } from '../../stores/updates/manualCheck';
import { UPDATE_TEXTS } from '../../stores/updates/updateRules';
import { Button, Dialog, Notice } from '../../ui';
import { ReleaseNotes, UpdateProgress } from './UpdateProgress';
import { useTimingBlocks } from './useTimingBlocks';

export function ManualCheckDialog() {
  const state = useStore(manualCheckStore);
  const { installBlocked } = useTimingBlocks();
  const { offer, installing } = state;
  return (
    <Dialog
      open={state.dialogOpen}
      title={offer ? UPDATE_TEXTS.available(offer.version) : 'Update check complete'}
      description={state.result}
      onDismiss={installing ? undefined : closeManualCheck}
      footer={
        <>
          <Button variant="secondary" disabled={installing} onClick={closeManualCheck}>
            {offer ? 'Later' : 'Close'}
          </Button>
          {offer && (
            <Button variant="primary" disabled={installing || installBlocked} onClick={() => void installFromManualCheck(installBlocked)}>
              {installing ? 'Updating…' : 'Install and restart'}
            </Button>
          )}
        </>
      }
    >
      <div className="space-y-3" data-testid="update-check-dialog">
        {offer?.body && <ReleaseNotes body={offer.body} />}
        {installing && <UpdateProgress progress={state.progress} />}
        {offer && installBlocked && <Notice tone="warning">{UPDATE_TEXTS.finishFirst}</Notice>}
        {state.error && (
          <p role="alert" className="text-[13px] font-medium text-danger-text">
            {state.error}
          </p>
        )}
      </div>
    </Dialog>
  );
}
