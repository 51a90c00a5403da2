// How a workspace programme is written to the account service's programme
// table and read back from it.

import { isRecord } from '../../../formats/records';
import { normaliseProgramme, type Programme } from '../programmeModel';

/** The columns a sync pass reads back. */
export const ROW_COLUMNS = 'client_id,organisation_id,name,event_date,start_time,status,items,auto_start,auto_stop,client_created_at,client_updated_at,deleted_at';

export interface ProgrammeRowUpload {
  organisation_id: string;
  created_by: string;
  client_id: string;
  name: string;
  event_date: string | null;
  start_time: string | null;
  status: string;
  items: unknown[];
  auto_start: boolean;
  auto_stop: boolean;
  client_created_at: number;
  client_updated_at: number;
}

/** One row as read back: the programme it holds and whether it is marked deleted. */
export interface WorkspaceRow {
  programme: Programme;
  deleted: boolean;
}

/** The upload row of a workspace programme (no `deleted_at`: only a deletion sets that). */
export function programmeToRow(programme: Programme, organisationId: string, userId: string): ProgrammeRowUpload {
  return {
    organisation_id: organisationId,
    created_by: userId,
    client_id: programme.id,
    name: programme.name,
    event_date: programme.date === '' ? null : programme.date,
    start_time: programme.startTime === '' ? null : programme.startTime,
    status: programme.status,
    items: programme.items,
    auto_start: programme.autoStart === true,
    auto_stop: programme.autoStop === true,
    client_created_at: programme.createdAt,
    client_updated_at: programme.updatedAt,
  };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/**
 * A row read from the service as a programme of `organisationId`, or null
 * when it has no client id or belongs to another organisation. Fields go
 * through the same normalisation as stored programmes.
 */
export function rowToProgramme(row: unknown, organisationId: string): WorkspaceRow | null {
  if (!isRecord(row)) return null;
  const id = text(row.client_id);
  if (!id || text(row.organisation_id) !== organisationId) return null;
  const created = typeof row.client_created_at === 'number' ? row.client_created_at : 0;
  const programme = normaliseProgramme({
    id,
    name: row.name,
    date: text(row.event_date),
    startTime: text(row.start_time).slice(0, 5),
    status: row.status,
    autoStart: row.auto_start === true,
    autoStop: row.auto_stop === true,
    createdAt: created,
    updatedAt: typeof row.client_updated_at === 'number' ? row.client_updated_at : created,
    syncOrganisationId: organisationId,
    items: Array.isArray(row.items) ? row.items : [],
  });
  if (!programme) return null;
  return { programme, deleted: row.deleted_at !== null && row.deleted_at !== undefined && row.deleted_at !== '' };
}

/** Every usable row of an answer body; null when the body is not a list. */
export function rowsFromAnswer(body: unknown, organisationId: string): WorkspaceRow[] | null {
  if (!Array.isArray(body)) return null;
  const rows: WorkspaceRow[] = [];
  const seen = new Set<string>();
  for (const raw of body) {
    const row = rowToProgramme(raw, organisationId);
    if (!row || seen.has(row.programme.id)) continue;
    seen.add(row.programme.id);
    rows.push(row);
  }
  return rows;
}
