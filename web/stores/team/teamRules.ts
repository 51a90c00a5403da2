// Who may do what in a team, and the words the team screens use. Pure
// functions: the account service enforces the same rules on its side; these
// decide what the screens offer.

import { formatShortDate } from '../../formats/programmeTime';
import { isRecord } from '../../formats/records';
import { isOrganisationRole, type OrganisationRole } from '../account/sessionRecord';

export const ROLE_DESCRIPTIONS: Readonly<Record<OrganisationRole, string>> = {
  owner: 'Full control, including administrators.',
  admin: 'Manages people, settings and event data.',
  planner: 'Creates and edits synced programmes.',
  operator: 'Runs live events and collaboration rooms.',
  viewer: 'Views shared programmes and team information.',
};

export const ROLE_LABELS: Readonly<Record<OrganisationRole, string>> = {
  owner: 'Owner',
  admin: 'Admin',
  planner: 'Planner',
  operator: 'Operator',
  viewer: 'Viewer',
};

export type InvitableRole = Exclude<OrganisationRole, 'owner'>;
export const DEFAULT_INVITE_ROLE: InvitableRole = 'operator';

export const isManagerRole = (role: OrganisationRole | undefined): role is 'owner' | 'admin' => role === 'owner' || role === 'admin';

/** The roles a person in `viewerRole` may give, in order; `admin` only to owners, `owner` never. */
export function offeredRoles(viewerRole: OrganisationRole | undefined): InvitableRole[] {
  if (viewerRole === 'owner') return ['admin', 'planner', 'operator', 'viewer'];
  if (viewerRole === 'admin') return ['planner', 'operator', 'viewer'];
  return [];
}

export interface TeamEntry {
  /** Empty for an invitation not yet accepted. */
  userId: string;
  email: string;
  role: OrganisationRole;
  /** "pending" for an invitation not yet accepted. */
  status: string;
  /** Empty for a member. */
  invitationId: string;
  createdAt: string;
}

export const isPending = (entry: TeamEntry) => entry.status === 'pending';

export interface TeamViewer {
  userId?: string;
  email: string;
  role?: OrganisationRole;
}

/** Whether the row is the viewer's own account. */
export function isOwnEntry(entry: TeamEntry, viewer: TeamViewer): boolean {
  if (isPending(entry)) return false;
  if (viewer.userId && entry.userId) return entry.userId === viewer.userId;
  return entry.email.toLowerCase() === viewer.email.toLowerCase();
}

/**
 * A row can be managed by owners and administrators, never their own row
 * nor the owner's, and an administrator does not manage another administrator.
 */
export function canManageEntry(entry: TeamEntry, viewer: TeamViewer): boolean {
  if (!isManagerRole(viewer.role)) return false;
  if (isOwnEntry(entry, viewer)) return false;
  if (entry.role === 'owner') return false;
  if (viewer.role === 'admin' && entry.role === 'admin') return false;
  return true;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** Team entries from `list_organisation_team`; rows without an e-mail or a known role are dropped. */
export function parseTeam(body: unknown): TeamEntry[] {
  if (!Array.isArray(body)) return [];
  const entries: TeamEntry[] = [];
  for (const row of body) {
    if (!isRecord(row) || !text(row.email).trim() || !isOrganisationRole(row.role)) continue;
    entries.push({
      userId: text(row.user_id),
      email: text(row.email).trim(),
      role: row.role,
      status: text(row.status),
      invitationId: text(row.invitation_id),
      createdAt: text(row.created_at),
    });
  }
  return entries;
}

export interface PendingInvitation {
  id: string;
  organisationName: string;
  role: OrganisationRole;
  /** ISO time; empty when the service gave none. */
  expiresAt: string;
}

/** Pending invitations from `list_my_pending_invitations`. */
export function parsePendingInvitations(body: unknown): PendingInvitation[] {
  if (!Array.isArray(body)) return [];
  const invitations: PendingInvitation[] = [];
  for (const row of body) {
    if (!isRecord(row) || !text(row.id) || !isOrganisationRole(row.role)) continue;
    invitations.push({ id: text(row.id), organisationName: text(row.organisation_name).trim(), role: row.role, expiresAt: text(row.expires_at) });
  }
  return invitations;
}

/** The local date an invitation expires ("30 Dec 2026"); empty when the service gave no date. */
export const expiryDate = (expiresAt: string) => formatShortDate(Date.parse(expiresAt));

// ---- texts ----------------------------------------------------------------

export const invitedText = (email: string) => `Invitation emailed to ${email}. They can sign in with that email and accept it in Settings.`;

export const roleChangedText = (entry: TeamEntry, role: OrganisationRole) =>
  isPending(entry) ? `${entry.email} is now ${role}. The invitation email was resent.` : `${entry.email} is now ${role}.`;

export const removeQuestion = (entry: TeamEntry) =>
  `Are you sure you want to ${isPending(entry) ? 'cancel this invitation' : 'remove this person'}?`;

export const removedText = (entry: TeamEntry) => (isPending(entry) ? 'Invitation cancelled.' : 'Team access removed.');

export const removeButtonLabel = (entry: TeamEntry) => `${isPending(entry) ? 'Cancel invitation for' : 'Remove'} ${entry.email}`;

/** What a row says under the e-mail. */
export const entryDetail = (entry: TeamEntry) => (isPending(entry) ? 'Invitation pending' : ROLE_DESCRIPTIONS[entry.role]);

/** A failure whose text begins so still saved the invitation: the team list changed. */
export const invitationWasSaved = (message: string) => message.startsWith('Invitation saved,');
