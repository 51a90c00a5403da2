// "End current timer?" — asked before the engine's `end` on the Quick Timer
// pages. The description differs by where the operator asks.

import { Button, Dialog, restoreLostFocusSoon } from '../../ui';

export interface EndTimerDialogProps {
  open: boolean;
  description: string;
  onKeep: () => void;
  onEnd: () => void;
}

export function EndTimerDialog({ open, description, onKeep, onEnd }: EndTimerDialogProps) {
  return (
    <Dialog
      open={open}
      alert
      title="End current timer?"
      description={description}
      onDismiss={onKeep}
      footer={
        <>
          <Button onClick={onKeep}>Keep Timer Running</Button>
          <Button
            variant="danger"
            onClick={() => {
              onEnd();
              // The ended timer's controls go away with the dialog.
              restoreLostFocusSoon();
            }}
          >
            End Timer
          </Button>
        </>
      }
    />
  );
}
