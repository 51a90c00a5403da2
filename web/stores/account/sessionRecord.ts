// The stored account session and the window's guest flag. The session is the
// only place tokens are kept; nothing here logs or shows them.

import { isRecord } from '../../formats/records';
import {
  readRaw,
  readSessionKey,
  removeKey,
  removeSessionKey,
  SESSION_KEYS,
  STORAGE_KEYS,
  WINDOW_EVENTS,
  writeRaw,
  writeSessionKey,
} from '../storage';

export const ORGANISATION_ROLES = ['owner', 'admin', 'planner', 'operator', 'viewer'] as const;
export type OrganisationRole = (typeof ORGANISATION_ROLES)[number];

export interface AccountSession {
  accessToken: string;
  refreshToken: string;
  /** Epoch ms when the access token expires. */
  expiresAt: number;
  email: string;
  organisationName: string;
  userId?: string;
  organisationId?: string;
  role?: OrganisationRole;
}

export const isOrganisationRole = (value: unknown): value is OrganisationRole =>
  typeof value === 'string' && (ORGANISATION_ROLES as readonly string[]).includes(value);

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** A stored value is a session only with both tokens and an e-mail address. */
export function parseSession(raw: string | null): AccountSession | null {
  if (!raw) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isRecord(value)) return null;
  const accessToken = text(value.accessToken);
  const refreshToken = text(value.refreshToken);
  const email = text(value.email);
  if (!accessToken || !refreshToken || !email) return null;
  const session: AccountSession = {
    accessToken,
    refreshToken,
    expiresAt: typeof value.expiresAt === 'number' && Number.isFinite(value.expiresAt) ? value.expiresAt : 0,
    email,
    organisationName: text(value.organisationName),
  };
  if (text(value.userId)) session.userId = text(value.userId);
  if (text(value.organisationId)) session.organisationId = text(value.organisationId);
  if (isOrganisationRole(value.role)) session.role = value.role;
  return session;
}

export const readStoredSession = (): AccountSession | null => parseSession(readRaw(STORAGE_KEYS.accountSession));

export function storeSession(session: AccountSession): void {
  writeRaw(STORAGE_KEYS.accountSession, JSON.stringify(session));
}

export function removeStoredSession(): void {
  removeKey(STORAGE_KEYS.accountSession);
}

export function announceAccountChanged(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(WINDOW_EVENTS.accountChanged));
}

export const isGuestFlagSet = (): boolean => readSessionKey(SESSION_KEYS.guestSession) === 'true';

export function setGuestFlag(on: boolean): void {
  if (on) writeSessionKey(SESSION_KEYS.guestSession, 'true');
  else removeSessionKey(SESSION_KEYS.guestSession);
}
