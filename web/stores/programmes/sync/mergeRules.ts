// The merge rule of workspace sync, per programme: a deletion on the
// service wins over any local copy; otherwise the copy with the later
// `updatedAt` wins as a whole, and equal times keep the local copy.
// Programmes of other organisations, and those kept only on this device,
// are never touched.

import type { Programme } from '../programmeModel';
import type { WorkspaceRow } from './programmeRows';

/**
 * The local list after taking in the workspace's rows. Local order is kept;
 * rows new to this device are appended, except those this device is still
 * deleting (`pendingDeletions`, by programme id), which would otherwise come
 * back until the deletion reaches the service.
 */
export function mergeWorkspaceRows(
  local: readonly Programme[],
  rows: readonly WorkspaceRow[],
  organisationId: string,
  pendingDeletions: ReadonlySet<string> = new Set(),
): Programme[] {
  const byId = new Map(rows.map((row) => [row.programme.id, row]));
  const localIds = new Set(local.map((p) => p.id));
  const merged: Programme[] = [];
  for (const programme of local) {
    if (programme.syncOrganisationId !== organisationId) {
      merged.push(programme);
      continue;
    }
    const row = byId.get(programme.id);
    if (row?.deleted) continue;
    merged.push(row && row.programme.updatedAt > programme.updatedAt ? row.programme : programme);
  }
  for (const row of rows) {
    if (row.deleted || localIds.has(row.programme.id) || pendingDeletions.has(row.programme.id)) continue;
    merged.push(row.programme);
  }
  return merged;
}

/** Workspace programmes the service lacks or holds an older copy of. */
export function programmesToUpload(merged: readonly Programme[], rows: readonly WorkspaceRow[], organisationId: string): Programme[] {
  const updatedOnService = new Map(rows.map((row) => [row.programme.id, row.programme.updatedAt]));
  return merged.filter((p) => {
    if (p.syncOrganisationId !== organisationId) return false;
    const remote = updatedOnService.get(p.id);
    return remote === undefined || p.updatedAt > remote;
  });
}

/** Splits upload rows into requests of at most `maxChars` of JSON each (one row always goes alone). */
export function uploadBatches<T>(rows: readonly T[], maxChars: number): T[][] {
  const batches: T[][] = [];
  let batch: T[] = [];
  let size = 2;
  for (const row of rows) {
    const length = JSON.stringify(row).length + 1;
    if (batch.length > 0 && size + length > maxChars) {
      batches.push(batch);
      batch = [];
      size = 2;
    }
    batch.push(row);
    size += length;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}
