// One workspace sync pass: send this device's pending deletions, read the
// workspace's programmes, merge them into the local list, and upload the
// local workspace programmes the service lacks or holds older copies of.
// Only one pass runs at a time; a request made while one runs joins it.
// A failed or refused request ends the pass without touching the local
// list; whatever is still pending is retried by a later pass.

import { accountRequest, type AccountAnswer, type AccountRequest } from '../../account/accountApi';
import { isAccountConfigured } from '../../account/config';
import { accountStore, reloadAccountSession } from '../../account/accountMode';
import { getValidSession } from '../../account/session';
import { isGuestFlagSet, readStoredSession, type AccountSession } from '../../account/sessionRecord';
import type { Programme } from '../programmeModel';
import { adoptSyncedList, getProgrammesForSync } from '../programmes';
import { isEditorRole } from '../programmeAccess';
import { dropDeletions, readDeletionQueue, type QueuedDeletion } from './deletionQueue';
import { mergeWorkspaceRows, programmesToUpload, uploadBatches } from './mergeRules';
import { programmeToRow, ROW_COLUMNS, rowsFromAnswer } from './programmeRows';

/** Upload requests stay well below the service's body limit. */
export const MAX_UPLOAD_CHARS = 1_000_000;

export type PassOutcome = 'skipped' | 'stopped' | 'merged' | 'done';

export interface SyncPassDeps {
  isOnline(): boolean;
  isGuest(): boolean;
  isConfigured(): boolean;
  /** The checked (and, when needed, refreshed) session; may reject. */
  validSession(): Promise<AccountSession | null>;
  /** The session as stored right now. */
  storedSession(): AccountSession | null;
  request(request: AccountRequest): Promise<AccountAnswer>;
  programmes(): readonly Programme[];
  adopt(list: readonly Programme[]): void;
  now(): number;
}

let adopting = false;

/** True while a pass writes its merge into the programme store (that change needs no pass of its own). */
export const isAdoptingSyncedList = () => adopting;

const realDeps: SyncPassDeps = {
  isOnline: () => typeof navigator === 'undefined' || navigator.onLine !== false,
  isGuest: isGuestFlagSet,
  isConfigured: () => isAccountConfigured(),
  validSession: async () => {
    const session = await getValidSession();
    // The check may have found another organisation or role: let the screens know.
    const held = accountStore.getSnapshot().session;
    if (session && (held?.organisationId !== session.organisationId || held?.role !== session.role || held?.organisationName !== session.organisationName)) {
      reloadAccountSession();
    }
    return session;
  },
  storedSession: readStoredSession,
  request: accountRequest,
  programmes: getProgrammesForSync,
  adopt: (list) => {
    adopting = true;
    try {
      adoptSyncedList(list);
    } finally {
      adopting = false;
    }
  },
  now: () => Date.now(),
};

const eq = (value: string) => `eq.${value}`;

async function sendDeletions(deps: SyncPassDeps, organisationId: string, accessToken: string): Promise<void> {
  const mine = readDeletionQueue().filter((d) => d.organisationId === organisationId);
  const sent: QueuedDeletion[] = [];
  for (const deletion of mine) {
    const query = new URLSearchParams({ organisation_id: eq(organisationId), client_id: eq(deletion.clientId) });
    const answer = await deps.request({
      method: 'PATCH',
      path: `/rest/v1/programmes?${query.toString()}`,
      body: { deleted_at: new Date(deps.now()).toISOString() },
      accessToken,
    });
    if (answer.ok) sent.push(deletion);
  }
  dropDeletions(sent);
}

async function runPass(deps: SyncPassDeps): Promise<PassOutcome> {
  // 1–2: online, signed in, configured, and a session that says who and where.
  if (!deps.isOnline() || deps.isGuest()) return 'skipped';
  const session = await deps.validSession();
  if (deps.isGuest() || !deps.isConfigured() || !session) return 'skipped';
  const { organisationId, userId, role, accessToken } = session;
  if (!organisationId || !userId || !role) return 'skipped';
  const editor = isEditorRole(role);

  // 3: this organisation's pending deletions.
  if (editor) await sendDeletions(deps, organisationId, accessToken);

  // 4: the workspace's rows.
  const query = new URLSearchParams({ select: ROW_COLUMNS, organisation_id: eq(organisationId) });
  const answer = await deps.request({ path: `/rest/v1/programmes?${query.toString()}`, accessToken });
  const rows = answer.ok ? rowsFromAnswer(answer.body, organisationId) : null;
  if (!rows) return 'stopped';

  // 5: the account moved on while the rows were on their way.
  if (deps.isGuest() || deps.storedSession()?.organisationId !== organisationId) return 'stopped';

  // 6: merge into the list as it is now, so an edit made during the pass is kept.
  const local = deps.programmes();
  const pending = new Set(readDeletionQueue().filter((d) => d.organisationId === organisationId).map((d) => d.clientId));
  const merged = mergeWorkspaceRows(local, rows, organisationId, pending);
  if (JSON.stringify(merged) !== JSON.stringify(local)) deps.adopt(merged);

  // 7–8: editors upload what the service lacks or holds older.
  if (!editor) return 'merged';
  const uploads = programmesToUpload(merged, rows, organisationId).map((p) => programmeToRow(p, organisationId, userId));
  for (const batch of uploadBatches(uploads, MAX_UPLOAD_CHARS)) {
    await deps.request({
      method: 'POST',
      path: '/rest/v1/programmes?on_conflict=organisation_id,client_id',
      body: batch,
      accessToken,
      headers: { prefer: 'resolution=merge-duplicates,return=minimal' },
    });
  }
  return 'done';
}

let inFlight: Promise<PassOutcome> | null = null;

/**
 * Runs a sync pass, or joins the one already running. Never rejects: an
 * error ends the pass quietly ('stopped').
 */
export function requestSyncPass(deps: SyncPassDeps = realDeps): Promise<PassOutcome> {
  if (!inFlight) {
    inFlight = runPass(deps)
      .catch(() => 'stopped' as const)
      .finally(() => {
        inFlight = null;
      });
  }
  return inFlight;
}

/** Whether a pass is running now. */
export const isSyncPassRunning = () => inFlight !== null;
