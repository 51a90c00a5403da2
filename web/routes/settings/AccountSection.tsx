// The account card of the Settings page: who is signed in, the workspace
// (organisation) and role, switching and renaming the workspace, pausing
// cloud features and signing out.

import { useEffect, useState, type FormEvent } from 'react';
import {
  AccountError,
  accountStore,
  continueWithoutAccount,
  listOrganisations,
  openSignInDialog,
  reloadAccountSession,
  renameOrganisation,
  signOutToGuest,
  switchOrganisation,
  type OrganisationChoice,
} from '../../stores/account';
import { useStore } from '../../stores/createStore';
import { Button, ConfirmInline, Dialog, Field, Notice, Section, Select, TextInput } from '../../ui';

export function AccountSection() {
  const { mode, session } = useStore(accountStore);
  const signedIn = mode === 'authenticated' && session !== null;
  const [organisations, setOrganisations] = useState<OrganisationChoice[]>([]);
  const [renaming, setRenaming] = useState(false);
  const [confirmSignOut, setConfirmSignOut] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!signedIn) {
      setOrganisations([]);
      return;
    }
    let current = true;
    listOrganisations().then((rows) => {
      if (current) setOrganisations(rows);
    });
    return () => {
      current = false;
    };
  }, [signedIn, session?.organisationId]);

  if (!session) {
    return (
      <Section title="Tavrelin account" id="account">
        <p className="text-sm text-fg-muted">
          All local tools are available without an account, including rooms, quiz and reports. Sign in for cloud sync, internet displays,
          collaboration and teams.
        </p>
        <Button variant="primary" onClick={openSignInDialog}>
          Sign in
        </Button>
      </Section>
    );
  }

  const canRename = signedIn && (session.role === 'owner' || session.role === 'admin');
  const chooseOrganisation = (organisationId: string) => {
    const choice = organisations.find((o) => o.organisationId === organisationId);
    if (!choice || choice.organisationId === session.organisationId) return;
    try {
      switchOrganisation(choice);
      window.location.reload();
    } catch (failure) {
      setError(failure instanceof AccountError ? failure.message : 'The organisation could not be switched.');
    }
  };

  return (
    <Section
      title="Tavrelin account"
      id="account"
      actions={
        <span
          className={
            signedIn
              ? 'rounded-full bg-success-soft px-2.5 py-0.5 text-xs font-medium text-success-text'
              : 'rounded-full bg-warning-soft px-2.5 py-0.5 text-xs font-medium text-warning-text'
          }
        >
          {signedIn ? 'Signed in' : 'Cloud paused'}
        </span>
      }
    >
      <p className="text-sm font-medium text-fg">{session.email}</p>
      <dl className="grid grid-cols-[auto_1fr] items-center gap-x-6 gap-y-3 text-sm">
        <dt className="text-fg-muted">Account organisation</dt>
        <dd className="flex flex-wrap items-center gap-3 text-fg">
          <span>{session.organisationName || '—'}</span>
          {canRename && (
            <Button size="sm" variant="ghost" icon="pencil" onClick={() => setRenaming(true)}>
              Rename workspace
            </Button>
          )}
        </dd>
        <dt className="text-fg-muted">Organisation role</dt>
        <dd className="text-fg">{session.role ?? 'Access not verified'}</dd>
      </dl>
      {signedIn && organisations.length > 1 && (
        <Field label="Active organisation">
          <Select
            value={session.organisationId ?? ''}
            onChange={(e) => chooseOrganisation(e.target.value)}
            options={organisations.map((o) => ({ value: o.organisationId, label: `${o.organisationName} — ${o.role}` }))}
          />
        </Field>
      )}
      <div className="flex flex-wrap items-center gap-2">
        {signedIn ? (
          <Button onClick={continueWithoutAccount}>Use local tools only</Button>
        ) : (
          <Button variant="primary" onClick={openSignInDialog}>
            Sign in to reconnect
          </Button>
        )}
        {signedIn && !confirmSignOut && (
          <Button variant="danger-ghost" onClick={() => setConfirmSignOut(true)}>
            Sign out
          </Button>
        )}
      </div>
      {confirmSignOut && (
        <ConfirmInline
          message="Sign out of this account? Programmes and other data stored on this device will be kept."
          confirmLabel="Sign out"
          onCancel={() => setConfirmSignOut(false)}
          onConfirm={() => {
            setConfirmSignOut(false);
            signOutToGuest();
          }}
        />
      )}
      <p className="text-[13px] text-fg-muted">
        {signedIn ? 'Pause cloud features without changing your saved local data.' : 'Cloud features are paused. All local tools remain available.'}
      </p>
      {error && <Notice tone="danger">{error}</Notice>}
      {renaming && (
        <RenameDialog
          current={session.organisationName}
          onClose={() => setRenaming(false)}
          onError={(message) => setError(message)}
          onDone={() => {
            setError(null);
            reloadAccountSession();
          }}
        />
      )}
    </Section>
  );
}

function RenameDialog({
  current,
  onClose,
  onError,
  onDone,
}: {
  current: string;
  onClose: () => void;
  onError: (message: string) => void;
  onDone: () => void;
}) {
  const [name, setName] = useState(current);
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    try {
      await renameOrganisation(name);
      onDone();
    } catch (failure) {
      onError(failure instanceof AccountError && failure.message ? failure.message : 'Could not rename workspace.');
    } finally {
      setBusy(false);
      onClose();
    }
  };
  return (
    <Dialog open size="sm" title="Rename workspace" onDismiss={busy ? undefined : onClose}>
      <form className="space-y-4" onSubmit={submit}>
        <Field label="Workspace name">
          <TextInput value={name} onChange={(e) => setName(e.target.value)} maxLength={200} autoFocus disabled={busy} />
        </Field>
        <div className="flex justify-end gap-2">
          <Button onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" disabled={busy}>
            {busy ? 'Please wait…' : 'Rename'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
