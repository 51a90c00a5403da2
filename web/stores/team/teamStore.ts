// The "Team access" section's state: the active organisation's people and
// pending invitations, and inviting, changing roles and removing access.
// Nothing is retried on its own; every outcome is a line to show.

import { normaliseEmail } from '../account/validation';
import { createStore, type Store } from '../createStore';
import type { OrganisationRole } from '../account/sessionRecord';
import {
  callTeamProcedure,
  sendInvitation,
  TEAM_SIGN_IN,
  TeamError,
  teamSession,
  type TeamSession,
} from './teamApi';
import {
  invitationWasSaved,
  invitedText,
  isPending,
  parseTeam,
  removedText,
  roleChangedText,
  type InvitableRole,
  type TeamEntry,
} from './teamRules';

export interface TeamLine {
  tone: 'success' | 'danger';
  text: string;
}

export interface TeamState {
  /** The organisation the list belongs to. */
  organisationId: string | null;
  entries: TeamEntry[];
  loading: boolean;
  loadError: string | null;
  /** An invitation, role change or removal is being sent. */
  busy: boolean;
  /** The outcome of the last invitation, under the invite form. */
  inviteLine: TeamLine | null;
  /** The outcome of the last role change or removal, under the list. */
  peopleLine: TeamLine | null;
}

const empty = (): TeamState => ({
  organisationId: null,
  entries: [],
  loading: false,
  loadError: null,
  busy: false,
  inviteLine: null,
  peopleLine: null,
});

export const teamStore: Store<TeamState> = createStore<TeamState>({ load: empty });

const patch = (change: Partial<TeamState>) => teamStore.set({ ...teamStore.getSnapshot(), ...change });
const failureText = (failure: unknown, fallback: string) =>
  failure instanceof TeamError && failure.message ? failure.message : fallback;

let loadCount = 0;

/** Reads the active organisation's team; an older read that ends later is dropped. */
export async function loadTeam(): Promise<void> {
  const mine = ++loadCount;
  patch({ loading: true, loadError: null });
  try {
    const { session, organisationId } = await teamSession(TEAM_SIGN_IN.view);
    const body = await callTeamProcedure('list_organisation_team', { target_organisation: organisationId }, session, 'The team could not be loaded.');
    if (mine !== loadCount) return;
    patch({ organisationId, entries: parseTeam(body), loading: false });
  } catch (failure) {
    if (mine !== loadCount) return;
    patch({ loading: false, loadError: failureText(failure, 'The team could not be loaded.') });
  }
}

/** Forgets the list (signed out, guest mode, another organisation). */
export function clearTeam(): void {
  loadCount += 1;
  teamStore.set(empty());
}

async function inviteWith(session: TeamSession, email: string, role: InvitableRole): Promise<void> {
  await sendInvitation(session.session, { organisationId: session.organisationId, email, role });
}

/**
 * One change to the team: busy while it runs, its outcome on `line`, and the
 * list read again after a success, or after a failure that still saved an
 * invitation.
 */
async function runTeamAction(
  line: 'inviteLine' | 'peopleLine',
  signInText: string,
  work: (session: TeamSession) => Promise<void>,
  successText: string,
  fallback: string,
): Promise<boolean> {
  if (teamStore.getSnapshot().busy) return false;
  patch({ busy: true, [line]: null });
  try {
    await work(await teamSession(signInText));
    patch({ busy: false, [line]: { tone: 'success', text: successText } });
    void loadTeam();
    return true;
  } catch (failure) {
    const text = failureText(failure, fallback);
    patch({ busy: false, [line]: { tone: 'danger', text } });
    if (invitationWasSaved(text)) void loadTeam();
    return false;
  }
}

/** Sends an invitation; true when it was e-mailed. */
export function invite(rawEmail: string, role: InvitableRole): Promise<boolean> {
  const email = normaliseEmail(rawEmail);
  if (!email) return Promise.resolve(false);
  return runTeamAction(
    'inviteLine',
    TEAM_SIGN_IN.invite,
    (session) => inviteWith(session, email, role),
    invitedText(email),
    'The invitation email could not be sent.',
  );
}

/** A member gets the new role; a pending invitation is sent again with it. */
export function changeRole(entry: TeamEntry, role: InvitableRole): Promise<boolean> {
  if (entry.role === role) return Promise.resolve(false);
  return runTeamAction(
    'peopleLine',
    TEAM_SIGN_IN.update,
    (session) =>
      isPending(entry)
        ? inviteWith(session, entry.email, role)
        : callTeamProcedure(
            'update_organisation_member_role',
            { target_organisation: session.organisationId, target_user: entry.userId, next_role: role },
            session.session,
            'The role could not be changed.',
          ).then(() => undefined),
    roleChangedText(entry, role as OrganisationRole),
    'The role could not be changed.',
  );
}

/** Removes a member's access or cancels a pending invitation (after the screen asked). */
export function removeEntry(entry: TeamEntry): Promise<boolean> {
  return runTeamAction(
    'peopleLine',
    TEAM_SIGN_IN.update,
    (session) =>
      callTeamProcedure(
        'remove_organisation_team_entry',
        {
          target_organisation: session.organisationId,
          target_user: entry.userId || null,
          target_invitation: entry.invitationId || null,
        },
        session.session,
        'Access could not be removed.',
      ).then(() => undefined),
    removedText(entry),
    'Access could not be removed.',
  );
}
