// The calls behind team access: the account service's team procedures
// (with the signed-in user's own token) and invitation e-mails through the
// relay. Every failure becomes a TeamError carrying the sentence to show.

import { defaultRelayUrl } from '../../collaboration/relayConfig';
import { accountRequest, REQUEST_TIMEOUT_MS } from '../account/accountApi';
import { isAccountConfigured } from '../account/config';
import { getValidSession } from '../account/session';
import type { AccountSession } from '../account/sessionRecord';
import type { InvitableRole } from './teamRules';

export class TeamError extends Error {}

export const TEAM_SIGN_IN = {
  manage: 'Sign in to manage your team.',
  view: 'Sign in to view your team.',
  invite: 'Sign in to invite someone.',
  update: 'Sign in to update your team.',
} as const;

export const TEAM_UPDATE_FAILED = 'The team could not be updated. Please try again.';
export const INVITATION_SEND_FAILED = 'The invitation email could not be sent.';

export type TeamProcedure =
  | 'list_my_pending_invitations'
  | 'accept_organisation_invitation'
  | 'list_organisation_team'
  | 'update_organisation_member_role'
  | 'remove_organisation_team_entry';

export interface TeamSession {
  session: AccountSession;
  organisationId: string;
}

/** The checked session with its organisation, or a TeamError with `signInText`. */
export async function teamSession(signInText: string = TEAM_SIGN_IN.manage): Promise<TeamSession> {
  if (!isAccountConfigured()) throw new TeamError(signInText);
  let session: AccountSession | null;
  try {
    session = await getValidSession();
  } catch (failure) {
    throw new TeamError(failure instanceof Error && failure.message ? failure.message : signInText);
  }
  if (!session?.organisationId) throw new TeamError(signInText);
  return { session, organisationId: session.organisationId };
}

/** One team procedure: null for 204, else the parsed body; a failed answer throws its `message`, else `fallback`. */
export async function callTeamProcedure(
  procedure: TeamProcedure,
  body: Record<string, unknown>,
  session: AccountSession,
  fallback: string = TEAM_UPDATE_FAILED,
): Promise<unknown> {
  const answer = await accountRequest({ path: `/rest/v1/rpc/${procedure}`, body, accessToken: session.accessToken });
  if (!answer.ok) throw new TeamError(messageOf(answer.body) ?? fallback);
  if (answer.status === 204) return null;
  return answer.body;
}

function messageOf(body: unknown): string | null {
  if (body && typeof body === 'object' && !Array.isArray(body)) {
    const value = (body as Record<string, unknown>).message;
    if (typeof value === 'string' && value.trim()) return value;
  }
  return null;
}

/** The relay's invitation address: the built relay address without a trailing "/". */
export function invitationAddress(relayUrl: string = defaultRelayUrl()): string {
  return `${relayUrl.trim().replace(/\/+$/, '')}/v1/team/invitations`;
}

// The access token goes only to an encrypted relay, or one on this computer.
const mayCarryToken = (url: string) => /^https:\/\//i.test(url) || /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:|\/)/i.test(url);

/** Asks the relay to save the invitation and e-mail it; a failure throws the relay's `message`. */
export async function sendInvitation(
  session: AccountSession,
  invitation: { organisationId: string; email: string; role: InvitableRole },
  relayUrl: string = defaultRelayUrl(),
): Promise<void> {
  const address = invitationAddress(relayUrl);
  if (!mayCarryToken(address)) throw new TeamError(INVITATION_SEND_FAILED);
  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  const timer = setTimeout(() => controller?.abort(), REQUEST_TIMEOUT_MS * 2);
  let status = 0;
  let body: unknown = null;
  try {
    const response = await fetch(address, {
      method: 'POST',
      headers: { Authorization: `Bearer ${session.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(invitation),
      signal: controller?.signal,
      credentials: 'omit',
      cache: 'no-store',
    });
    status = response.status;
    const text = await response.text();
    try {
      body = text ? JSON.parse(text) : null;
    } catch {
      body = null;
    }
    if (response.ok) return;
  } catch {
    throw new TeamError(INVITATION_SEND_FAILED);
  } finally {
    clearTimeout(timer);
  }
  throw new TeamError(status > 0 ? messageOf(body) ?? INVITATION_SEND_FAILED : INVITATION_SEND_FAILED);
}
