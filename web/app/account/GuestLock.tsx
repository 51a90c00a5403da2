// What guest mode shows for features that need an account: the locked
// dialog opened from the sidebar, and the page drawn instead of a locked
// screen when its address is opened directly.

import { accountStore, openSignInDialog } from '../../stores/account';
import { useStore } from '../../stores/createStore';
import { Button, Dialog, Icon } from '../../ui';

export const lockedTooltip = (label: string, remembered: boolean) =>
  `${remembered ? 'Return to your account' : 'Sign in'} to use ${label}`;

export function LockedFeatureDialog({ label, onClose }: { label: string | null; onClose: () => void }) {
  const { session } = useStore(accountStore);
  const remembered = session !== null;
  return (
    <Dialog
      open={label !== null}
      size="sm"
      title={`${label ?? ''} is locked`}
      description={
        remembered
          ? 'This feature is unavailable in guest mode. Return to your linked account to continue.'
          : 'Sign in while connected to the internet to unlock this feature.'
      }
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Stay offline</Button>
          <Button
            variant="primary"
            onClick={() => {
              onClose();
              openSignInDialog();
            }}
          >
            {remembered ? 'Return to account' : 'Sign in'}
          </Button>
        </>
      }
    >
      {label === 'Collaboration' && <p className="text-sm text-fg-muted">Collaboration also requires an internet connection.</p>}
    </Dialog>
  );
}

export function GuestLockedPage() {
  const { session } = useStore(accountStore);
  const remembered = session !== null;
  return (
    <div className="flex min-h-full items-center justify-center p-8">
      <div className="max-w-md text-center">
        <span className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-surface-2 text-fg-muted">
          <Icon name="lock" size={22} />
        </span>
        <h1 className="mt-4 text-xl font-semibold text-fg">{remembered ? 'Return to your account' : 'Sign in to use this feature'}</h1>
        <p className="mt-2 text-sm text-fg-muted">Your offline programmes and timers remain available.</p>
        <Button variant="primary" className="mt-5" onClick={openSignInDialog}>
          {remembered ? 'Return to account' : 'Sign in'}
        </Button>
      </div>
    </div>
  );
}
