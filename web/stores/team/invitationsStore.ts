// Invitations sent to the signed-in e-mail address: listing them and
// accepting one, which joins that organisation, switches to it and reloads
// the window.

import { isAccountConfigured } from '../account/config';
import { getValidSession, listOrganisations, switchOrganisation } from '../account/session';
import { createStore, type Store } from '../createStore';
import { callTeamProcedure, TeamError } from './teamApi';
import { parsePendingInvitations, type PendingInvitation } from './teamRules';

export const INVITATIONS_SIGN_IN = 'Sign in to view invitations.';
export const INVITATIONS_FAILED = 'Invitations could not be loaded or accepted. Check your connection and try again.';
export const CLOUD_UNAVAILABLE = 'Cloud access unavailable.';
export const INVITATION_UNAVAILABLE = 'Invitation unavailable.';

export interface InvitationsState {
  invitations: PendingInvitation[];
  busy: boolean;
  /** The invitation being accepted. */
  acceptingId: string | null;
  error: string | null;
}

export const invitationsStore: Store<InvitationsState> = createStore<InvitationsState>({
  load: () => ({ invitations: [], busy: false, acceptingId: null, error: null }),
});

const patch = (change: Partial<InvitationsState>) => invitationsStore.set({ ...invitationsStore.getSnapshot(), ...change });

let loadCount = 0;

export async function loadInvitations(): Promise<void> {
  const mine = ++loadCount;
  patch({ busy: true, error: null });
  let error: string | null = null;
  let invitations: PendingInvitation[] = [];
  try {
    const session = isAccountConfigured() ? await getValidSession() : null;
    if (!session) {
      error = INVITATIONS_SIGN_IN;
    } else {
      invitations = parsePendingInvitations(await callTeamProcedure('list_my_pending_invitations', {}, session, INVITATIONS_FAILED));
    }
  } catch (failure) {
    error = failure instanceof TeamError ? INVITATIONS_FAILED : CLOUD_UNAVAILABLE;
  }
  if (mine !== loadCount) return;
  patch({ busy: false, invitations: error ? [] : invitations, error });
}

/** Reloads the window (replaced in unit tests). */
export const windowReload = { reload: () => window.location.reload() };

/** Joins the invited organisation, makes it the active one and reloads. */
export async function acceptInvitation(invitation: PendingInvitation): Promise<boolean> {
  if (invitationsStore.getSnapshot().acceptingId) return false;
  patch({ acceptingId: invitation.id, error: null });
  try {
    const session = await getValidSession();
    if (!session) throw new TeamError(INVITATIONS_SIGN_IN);
    const joined = await callTeamProcedure('accept_organisation_invitation', { invitation_id: invitation.id }, session, INVITATION_UNAVAILABLE);
    const organisations = await listOrganisations();
    const organisationId = typeof joined === 'string' ? joined : '';
    const choice =
      organisations.find((o) => o.organisationId === organisationId) ??
      (organisationId ? undefined : organisations.find((o) => o.organisationName === invitation.organisationName));
    if (choice) switchOrganisation(choice);
    windowReload.reload();
    return true;
  } catch (failure) {
    patch({ acceptingId: null, error: failure instanceof Error && failure.message ? failure.message : INVITATION_UNAVAILABLE });
    return false;
  }
}

/** Forgets the list (signed out or guest mode). */
export function clearInvitations(): void {
  loadCount += 1;
  invitationsStore.set({ invitations: [], busy: false, acceptingId: null, error: null });
}
