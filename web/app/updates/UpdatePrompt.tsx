// The automatic update prompt of the main window's frame: one check a few
// seconds after the frame appears; an offer is shown unless the operator
// chose "Later" or timing is under way, and then as soon as timing stops.

import { useEffect, useState } from 'react';
import { isInsideHost } from '../../platform/native';
import { useStore } from '../../stores/createStore';
import { checkForUpdate, installUpdate } from '../../stores/updates/updater';
import { NO_PROGRESS, UPDATE_TEXTS, type DownloadProgress, type UpdateOffer } from '../../stores/updates/updateRules';
import { Button, Dialog } from '../../ui';
import { claimModalTurn, MODAL_RANK, modalTurnStore } from '../modalTurn';
import { ReleaseNotes, UpdateProgress } from './UpdateProgress';
import { useTimingBlocks } from './useTimingBlocks';

export const PROMPT_CHECK_DELAY_MS = 3500;
const TURN_ID = 'update-prompt';

export function UpdatePrompt() {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [later, setLater] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<DownloadProgress>(NO_PROGRESS);
  const [error, setError] = useState('');
  const { promptBlocked } = useTimingBlocks();
  const turn = useStore(modalTurnStore);
  const wanted = offer !== null && !later;

  // Waits behind the crash report and the guided tour.
  useEffect(() => (wanted ? claimModalTurn(TURN_ID, MODAL_RANK.updatePrompt) : undefined), [wanted]);

  useEffect(() => {
    if (!isInsideHost()) return;
    let active = true;
    const timer = window.setTimeout(() => {
      checkForUpdate()
        .then((found) => {
          if (active) setOffer(found);
        })
        .catch(() => {
          /* a failed check stays silent here */
        });
    }, PROMPT_CHECK_DELAY_MS);
    return () => {
      active = false;
      window.clearTimeout(timer);
    };
  }, []);

  if (!offer || later) return null;
  // Once installing, the dialog stays until the restart or a failure.
  const open = installing || (!promptBlocked && turn === TURN_ID);

  const onUpdate = () => {
    if (installing) return;
    setInstalling(true);
    setError('');
    installUpdate(offer, setProgress).catch(() => {
      setInstalling(false);
      setError(UPDATE_TEXTS.promptFailed);
    });
  };

  return (
    <Dialog
      open={open}
      alert
      title={UPDATE_TEXTS.available(offer.version)}
      description={UPDATE_TEXTS.promptBody}
      footer={
        <>
          <Button variant="secondary" disabled={installing} onClick={() => setLater(true)}>
            Later
          </Button>
          <Button variant="primary" disabled={installing} onClick={onUpdate}>
            {installing ? 'Updating…' : 'Update now'}
          </Button>
        </>
      }
    >
      <div className="space-y-3" data-testid="update-prompt">
        {offer.body && <ReleaseNotes body={offer.body} />}
        {installing && <UpdateProgress progress={progress} />}
        {error && (
          <p role="alert" className="text-[13px] font-medium text-danger-text">
            {error}
          </p>
        )}
      </div>
    </Dialog>
  );
}
