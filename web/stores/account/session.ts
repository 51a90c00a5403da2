// The account session: sign-up, sign-in, recovery, the checked session
// (`getValidSession`), the organisation the session acts for, switching and
// renaming it, and sign-out.
//
// A session generation, raised on every sign-in, sign-out and switch, guards
// against a refresh or check that finishes after the user moved on: its
// result is dropped.

import { isRecord } from '../../formats/records';
import { accountRequest, answerErrorText, isTemporaryFailure, type AccountAnswer } from './accountApi';
import { isAccountConfigured, passwordResetAddress, PRIVACY_VERSION, TERMS_VERSION } from './config';
import {
  announceAccountChanged,
  isOrganisationRole,
  readStoredSession,
  removeStoredSession,
  storeSession,
  type AccountSession,
  type OrganisationRole,
} from './sessionRecord';

export const UNAVAILABLE = 'Account service temporarily unavailable.';
export const DEFAULT_ORGANISATION_NAME = 'My workspace';
/** A token that expires within this time is refreshed before use. */
export const REFRESH_MARGIN_MS = 60_000;

export class AccountError extends Error {}

export interface OrganisationChoice {
  organisationId: string;
  organisationName: string;
  role: OrganisationRole;
}

interface UserRecord {
  id: string;
  metadata: Record<string, unknown>;
}

let generation = 0;
export const sessionGeneration = () => generation;
const raiseGeneration = () => {
  generation += 1;
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const trimmedText = (value: unknown) => text(value).trim();

function userFrom(value: unknown): UserRecord | null {
  if (!isRecord(value)) return null;
  return { id: text(value.id), metadata: isRecord(value.user_metadata) ? value.user_metadata : {} };
}

const firstRow = (body: unknown): Record<string, unknown> | null =>
  Array.isArray(body) && isRecord(body[0]) ? body[0] : null;

// ---- organisation ---------------------------------------------------------

async function listOrganisationRows(accessToken: string): Promise<OrganisationChoice[] | null> {
  const answer = await accountRequest({ path: '/rest/v1/rpc/list_my_organisations', body: {}, accessToken });
  if (!answer.ok || !Array.isArray(answer.body)) return null;
  const rows: OrganisationChoice[] = [];
  for (const row of answer.body) {
    if (!isRecord(row) || !text(row.organisation_id) || !isOrganisationRole(row.role)) continue;
    rows.push({ organisationId: text(row.organisation_id), organisationName: trimmedText(row.organisation_name), role: row.role });
  }
  return rows;
}

/** Fills in the organisation the session acts for: the listed one, an ensured one, or the first membership. */
export async function resolveOrganisation(session: AccountSession, user: UserRecord | null): Promise<AccountSession> {
  if (!user?.id) return session;
  const userId = user.id;

  const listed = await listOrganisationRows(session.accessToken);
  if (listed && listed.length > 0) {
    const row = listed.find((r) => r.organisationId === session.organisationId) ?? listed[0];
    return { ...session, userId, organisationId: row.organisationId, organisationName: row.organisationName, role: row.role };
  }

  const requested = trimmedText(user.metadata.organisation_name) || session.organisationName.trim() || null;
  const ensured = await accountRequest({
    path: '/rest/v1/rpc/ensure_my_organisation',
    body: { requested_name: requested },
    accessToken: session.accessToken,
  });
  const ensuredRow = ensured.ok ? firstRow(ensured.body) : null;
  if (ensuredRow && text(ensuredRow.organisation_id) && isOrganisationRole(ensuredRow.role)) {
    return {
      ...session,
      userId,
      organisationId: text(ensuredRow.organisation_id),
      role: ensuredRow.role,
      organisationName: trimmedText(ensuredRow.organisation_name) || session.organisationName,
    };
  }

  const query = new URLSearchParams({ select: 'organisation_id,role,organisations(name)', user_id: `eq.${userId}`, limit: '1' });
  const membership = await accountRequest({
    path: `/rest/v1/organisation_members?${query.toString()}`,
    accessToken: session.accessToken,
    headers: { Accept: 'application/json' },
  });
  const member = membership.ok ? firstRow(membership.body) : null;
  const withoutOrganisation = (): AccountSession => {
    const { organisationId: _id, role: _role, ...rest } = session;
    return { ...rest, userId };
  };
  if (!member || !text(member.organisation_id) || !isOrganisationRole(member.role)) return withoutOrganisation();
  const nested = Array.isArray(member.organisations) ? member.organisations[0] : member.organisations;
  const name = isRecord(nested) ? trimmedText(nested.name) : '';
  return { ...session, userId, organisationId: text(member.organisation_id), role: member.role, organisationName: name || session.organisationName };
}

// ---- signing in -------------------------------------------------------------

async function completeSignIn(answer: AccountAnswer, givenOrganisationName: string): Promise<AccountSession> {
  if (!answer.ok) throw new AccountError(answerErrorText(answer.body, 'Sign in failed.'));
  const body = isRecord(answer.body) ? answer.body : {};
  const user = isRecord(body.user) ? body.user : {};
  const accessToken = text(body.access_token);
  const refreshToken = text(body.refresh_token);
  const email = text(user.email);
  if (!accessToken || !refreshToken || !email) {
    throw new AccountError('Check your email to confirm the account, then sign in.');
  }
  const expiresIn = typeof body.expires_in === 'number' && body.expires_in > 0 ? body.expires_in : 3600;
  const userRecord = userFrom(user);
  const session: AccountSession = {
    accessToken,
    refreshToken,
    expiresAt: Date.now() + expiresIn * 1000,
    email,
    organisationName: trimmedText(userRecord?.metadata.organisation_name) || givenOrganisationName.trim(),
  };
  const resolved = await resolveOrganisation(session, userRecord);
  storeSession(resolved);
  return resolved;
}

export interface SignUpInput {
  email: string;
  password: string;
  organisationName?: string;
  invitedOrganisationName?: string;
  timeZone?: string;
}

export interface SignUpResult {
  session: AccountSession | null;
  confirmationRequired: boolean;
}

export function systemTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export async function signUp(input: SignUpInput): Promise<SignUpResult> {
  if (!isAccountConfigured()) throw new AccountError('Account registration is not configured yet.');
  raiseGeneration();
  const organisationName = input.organisationName?.trim() || DEFAULT_ORGANISATION_NAME;
  const invited = input.invitedOrganisationName?.trim();
  const data: Record<string, unknown> = {
    account_intent: invited ? 'join_organisation' : 'create_organisation',
    organisation_name: organisationName,
    time_zone: input.timeZone ?? systemTimeZone(),
    terms_version: TERMS_VERSION,
    privacy_version: PRIVACY_VERSION,
    consented_at: new Date().toISOString(),
  };
  if (invited) data.invited_organisation_name = invited;
  const answer = await accountRequest({ path: '/auth/v1/signup', body: { email: input.email, password: input.password, data } });
  if (!answer.ok) throw new AccountError(answerErrorText(answer.body, 'Account creation failed.'));
  const body = isRecord(answer.body) ? answer.body : {};
  const user = isRecord(body.user) ? body.user : {};
  if (text(body.access_token) && text(body.refresh_token) && text(user.email)) {
    return { session: await completeSignIn(answer, organisationName), confirmationRequired: false };
  }
  return { session: null, confirmationRequired: true };
}

export async function signIn(email: string, password: string): Promise<AccountSession> {
  raiseGeneration();
  if (!isAccountConfigured()) throw new AccountError('Sign in is not configured yet.');
  const answer = await accountRequest({ path: '/auth/v1/token?grant_type=password', body: { email, password } });
  return completeSignIn(answer, '');
}

export async function requestPasswordRecovery(email: string): Promise<void> {
  if (!isAccountConfigured()) throw new AccountError('Password recovery is not configured yet.');
  const answer = await accountRequest({
    path: `/auth/v1/recover?redirect_to=${encodeURIComponent(passwordResetAddress())}`,
    body: { email },
  });
  if (!answer.ok) throw new AccountError(answerErrorText(answer.body, 'Password recovery failed.'));
}

// ---- the checked session --------------------------------------------------

async function refreshSession(session: AccountSession, startedUnder: number): Promise<AccountSession | null> {
  const answer = await accountRequest({
    path: '/auth/v1/token?grant_type=refresh_token',
    body: { refresh_token: session.refreshToken },
  });
  if (!answer.ok) {
    // Unreachable, busy or failing: keep the session and say so.
    if (isTemporaryFailure(answer.status)) throw new AccountError(UNAVAILABLE);
    // Another window may have spent this refresh token a moment ago and
    // stored the new pair: use that rather than signing out.
    const stored = readStoredSession();
    if (stored && stored.refreshToken !== session.refreshToken && stored.expiresAt - Date.now() > REFRESH_MARGIN_MS) {
      return stored;
    }
    return null;
  }
  const body = isRecord(answer.body) ? answer.body : {};
  const accessToken = text(body.access_token);
  const refreshToken = text(body.refresh_token);
  if (!accessToken || !refreshToken || startedUnder !== generation) return null;
  const expiresIn = typeof body.expires_in === 'number' && body.expires_in > 0 ? body.expires_in : 3600;
  const next = { ...session, accessToken, refreshToken, expiresAt: Date.now() + expiresIn * 1000 };
  storeSession(next);
  return next;
}

async function checkSession(): Promise<AccountSession | null> {
  const startedUnder = generation;
  if (!isAccountConfigured()) return null;
  let session = readStoredSession();
  if (!session) return null;

  if (session.expiresAt - Date.now() <= REFRESH_MARGIN_MS) {
    const refreshed = await refreshSession(session, startedUnder);
    if (!refreshed) {
      if (startedUnder === generation) signOut();
      return null;
    }
    session = refreshed;
  }

  const answer = await accountRequest({ path: '/auth/v1/user', accessToken: session.accessToken });
  if (!answer.ok) {
    if (answer.status === 401 || answer.status === 403) {
      if (startedUnder === generation) signOut();
      return null;
    }
    throw new AccountError(UNAVAILABLE);
  }
  const resolved = await resolveOrganisation(session, userFrom(answer.body));
  if (startedUnder !== generation) return null;
  storeSession(resolved);
  return resolved;
}

let inFlight: Promise<AccountSession | null> | null = null;

/**
 * The stored session, refreshed when it is about to expire and checked with
 * the service; null without one. Rejects with "Account service temporarily
 * unavailable." when the service cannot answer (the session stays stored).
 * Concurrent callers share one check.
 */
export function getValidSession(): Promise<AccountSession | null> {
  if (!inFlight) {
    inFlight = checkSession().finally(() => {
      inFlight = null;
    });
  }
  return inFlight;
}

// ---- organisations --------------------------------------------------------

export async function listOrganisations(): Promise<OrganisationChoice[]> {
  if (!isAccountConfigured()) return [];
  const session = readStoredSession();
  if (!session) return [];
  return (await listOrganisationRows(session.accessToken)) ?? [];
}

export function switchOrganisation(choice: OrganisationChoice): AccountSession {
  raiseGeneration();
  const session = readStoredSession();
  if (!session) throw new AccountError('Sign in to switch organisation.');
  const next = { ...session, organisationId: choice.organisationId, organisationName: choice.organisationName, role: choice.role };
  storeSession(next);
  return next;
}

export const RENAME_REFUSED = 'Only workspace owners and administrators can change its name.';

export async function renameOrganisation(newName: string): Promise<string> {
  const session = await getValidSession();
  const name = newName.trim();
  if (!session?.organisationId || (session.role !== 'owner' && session.role !== 'admin')) throw new AccountError(RENAME_REFUSED);
  if (name.length < 2 || name.length > 120) throw new AccountError('Use between 2 and 120 characters.');
  const organisationId = session.organisationId;
  const answer = await accountRequest({
    method: 'PATCH',
    path: `/rest/v1/organisations?id=${encodeURIComponent(`eq.${organisationId}`)}`,
    body: { name },
    accessToken: session.accessToken,
    headers: { Prefer: 'return=representation' },
  });
  if (!answer.ok) throw new AccountError('The workspace name could not be changed.');
  const changed = Array.isArray(answer.body) && answer.body.some((row) => isRecord(row) && row.id === organisationId);
  if (!changed) throw new AccountError('Workspace access has changed. Refresh and try again.');
  const stored = readStoredSession();
  if (stored && stored.organisationId === organisationId) {
    storeSession({ ...stored, organisationName: name });
    announceAccountChanged();
  }
  return name;
}

/** Removes the stored session; cloud work that is still running drops its result. */
export function signOut(): void {
  raiseGeneration();
  removeStoredSession();
  announceAccountChanged();
}
