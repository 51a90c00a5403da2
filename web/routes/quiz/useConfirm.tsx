// One confirmation at a time for the quiz screen: ask(question, action)
// shows the question in an alert dialog and runs the action on "Confirm".

import { useCallback, useState, type ReactNode } from 'react';
import { Button, Dialog } from '../../ui';

interface Pending {
  question: string;
  confirmLabel: string;
  action: () => void;
}

export function useConfirm(): { ask: (question: string, action: () => void, confirmLabel?: string) => void; dialog: ReactNode } {
  const [pending, setPending] = useState<Pending | null>(null);
  const ask = useCallback((question: string, action: () => void, confirmLabel = 'Confirm') => setPending({ question, action, confirmLabel }), []);
  const close = () => setPending(null);
  const dialog = (
    <Dialog
      open={pending !== null}
      alert
      size="sm"
      title={pending?.question ?? ''}
      onDismiss={close}
      footer={
        <>
          <Button onClick={close}>Cancel</Button>
          <Button
            variant="primary"
            onClick={() => {
              const action = pending?.action;
              close();
              action?.();
            }}
          >
            {pending?.confirmLabel}
          </Button>
        </>
      }
    />
  );
  return { ask, dialog };
}
