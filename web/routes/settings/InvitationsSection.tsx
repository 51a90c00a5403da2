// Invitations sent to the signed-in e-mail address, with "Accept invitation".
// Loaded on entering signed-in mode and on "Refresh access and invitations".

import { useEffect } from 'react';
import { accountStore, reloadAccountSession } from '../../stores/account';
import { useStore } from '../../stores/createStore';
import {
  acceptInvitation,
  clearInvitations,
  expiryDate,
  invitationsStore,
  loadInvitations,
} from '../../stores/team';
import { Button, Notice, Section } from '../../ui';

async function refresh() {
  await loadInvitations();
  // The check above also re-read the organisation and role.
  reloadAccountSession();
}

export function InvitationsSection() {
  const { mode, session } = useStore(accountStore);
  const { invitations, busy, acceptingId, error } = useStore(invitationsStore);
  const signedIn = mode === 'authenticated' && session !== null;

  useEffect(() => {
    if (signedIn) void refresh();
    else clearInvitations();
  }, [signedIn]);

  if (!signedIn) return null;
  return (
    <Section
      title="Invitations"
      id="invitations"
      hint="Workspaces that invited your email address."
      actions={
        <Button size="sm" icon="refresh" onClick={() => void refresh()} disabled={busy}>
          {busy ? 'Checking…' : 'Refresh access and invitations'}
        </Button>
      }
    >
      {invitations.length > 0 && (
        <ul className="divide-y divide-line rounded-lg border border-line">
          {invitations.map((invitation) => (
            <li key={invitation.id} className="flex flex-wrap items-center justify-between gap-3 px-4 py-3">
              <div className="min-w-0">
                <p className="truncate text-sm font-medium text-fg">{invitation.organisationName || 'Workspace'}</p>
                <p className="text-[13px] text-fg-muted">
                  Invited as {invitation.role} · expires {expiryDate(invitation.expiresAt)}
                </p>
              </div>
              <Button
                size="sm"
                variant="primary"
                disabled={acceptingId !== null}
                onClick={() => void acceptInvitation(invitation)}
              >
                {acceptingId === invitation.id ? 'Please wait…' : 'Accept invitation'}
              </Button>
            </li>
          ))}
        </ul>
      )}
      {invitations.length === 0 && !error && !busy && <p className="text-sm text-fg-muted">No pending invitations for your verified email.</p>}
      {error && <Notice tone="danger">{error}</Notice>}
    </Section>
  );
}
