// The "New Programme" button: large and primary on the Programmes page,
// smaller and secondary on Home. The dialog is loaded when first opened.

import { lazy, Suspense, useState } from 'react';
import { Button } from '../../ui';

const NewProgrammeDialog = lazy(() => import('./NewProgrammeDialog'));

export function NewProgrammeButton({ prominent = false }: { prominent?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant={prominent ? 'primary' : 'secondary'} size={prominent ? 'lg' : 'md'} icon="plus" onClick={() => setOpen(true)} data-testid="new-programme">
        New Programme
      </Button>
      {open && (
        <Suspense fallback={null}>
          <NewProgrammeDialog onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
