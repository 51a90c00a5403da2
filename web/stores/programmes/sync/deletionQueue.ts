// Workspace programmes deleted on this device whose deletion still has to
// reach the account service, under tavrelin.programmes.sync-deletions.v1.
// An unreadable value counts as empty.

import { isRecord } from '../../../formats/records';
import { readStoredSession } from '../../account/sessionRecord';
import { parseList, readRaw, STORAGE_KEYS, WINDOW_EVENTS, writeJson } from '../../storage';
import type { Programme } from '../programmeModel';
import { isEditorRole } from '../programmeAccess';

export interface QueuedDeletion {
  clientId: string;
  organisationId: string;
}

const sameDeletion = (a: QueuedDeletion, b: QueuedDeletion) => a.clientId === b.clientId && a.organisationId === b.organisationId;

export function readDeletionQueue(): QueuedDeletion[] {
  const queue: QueuedDeletion[] = [];
  for (const entry of parseList(readRaw(STORAGE_KEYS.programmeSyncDeletions))) {
    if (!isRecord(entry) || typeof entry.clientId !== 'string' || typeof entry.organisationId !== 'string') continue;
    if (!entry.clientId || !entry.organisationId) continue;
    const deletion = { clientId: entry.clientId, organisationId: entry.organisationId };
    if (!queue.some((q) => sameDeletion(q, deletion))) queue.push(deletion);
  }
  return queue;
}

function writeDeletionQueue(queue: readonly QueuedDeletion[]): void {
  writeJson(STORAGE_KEYS.programmeSyncDeletions, queue);
}

/** Adds a deletion unless it is already queued; answers whether it was added. */
export function enqueueDeletion(deletion: QueuedDeletion): boolean {
  const queue = readDeletionQueue();
  if (queue.some((q) => sameDeletion(q, deletion))) return false;
  writeDeletionQueue([...queue, deletion]);
  return true;
}

/** Drops the given deletions (they reached the service); others, and any queued meanwhile, stay. */
export function dropDeletions(done: readonly QueuedDeletion[]): void {
  if (done.length === 0) return;
  const queue = readDeletionQueue();
  const rest = queue.filter((q) => !done.some((d) => sameDeletion(d, q)));
  if (rest.length !== queue.length) writeDeletionQueue(rest);
}

/**
 * The deletion to queue for a removed programme: only a workspace programme
 * of the stored session's organisation, removed by an owner, admin or planner.
 */
export function deletionFor(programme: Pick<Programme, 'id' | 'syncOrganisationId'>, session = readStoredSession()): QueuedDeletion | null {
  if (!session?.organisationId || !isEditorRole(session.role ?? null)) return null;
  if (!programme.syncOrganisationId || programme.syncOrganisationId !== session.organisationId) return null;
  return { clientId: programme.id, organisationId: session.organisationId };
}

const queuedListeners = new Set<() => void>();
let watching = false;

/** Calls `listener` after each deletion this window adds to the queue. */
export function onDeletionQueued(listener: () => void): () => void {
  queuedListeners.add(listener);
  return () => {
    queuedListeners.delete(listener);
  };
}

/** Queues the deletion of every workspace programme this window removes. Idempotent. */
export function watchProgrammeRemovals(): void {
  if (watching || typeof window === 'undefined') return;
  watching = true;
  window.addEventListener(WINDOW_EVENTS.programmeRemoved, (event) => {
    const programme = (event as CustomEvent<Programme>).detail;
    if (!programme || typeof programme.id !== 'string') return;
    const deletion = deletionFor(programme);
    if (!deletion || !enqueueDeletion(deletion)) return;
    for (const listener of [...queuedListeners]) listener();
  });
}
