// The programme record: the running order of one event, and the rules that
// keep every stored programme well-formed.

import { isRecord } from '../../formats/records';
import { makeLocalId } from '../ids';
import { normaliseDuration, normalisePacePolicy, renumber, type PacePolicy } from './itemList';

export type { PacePolicy } from './itemList';
export { PACE_POLICIES, DEFAULT_PACE_POLICY, normaliseDuration, normalisePacePolicy } from './itemList';

export type ProgrammeStatus = 'draft' | 'ready' | 'completed';
export const PROGRAMME_STATUSES: readonly ProgrammeStatus[] = ['draft', 'ready', 'completed'];

export const DEFAULT_PROGRAMME_NAME = 'Untitled Programme';

export const STATUS_LABELS: Record<ProgrammeStatus, string> = {
  draft: 'DRAFT',
  ready: 'READY',
  completed: 'COMPLETED',
};

export interface ProgrammeItem {
  id: string;
  programmeId: string;
  order: number;
  title: string;
  durationSeconds: number;
  notes: string;
  pacePolicy: PacePolicy;
  /** The empty string (or absent) means no macro. */
  proPresenterMacroId?: string;
}

export interface Programme {
  id: string;
  name: string;
  /** YYYY-MM-DD or "". */
  date: string;
  /** HH:MM (24-hour) or "". */
  startTime: string;
  autoStart: boolean;
  autoStop: boolean;
  status: ProgrammeStatus;
  createdAt: number;
  updatedAt: number;
  /** Only on workspace programmes. */
  syncOrganisationId?: string;
  items: ProgrammeItem[];
}

/** What a new item may be built from; everything else is filled in. */
export interface ProgrammeItemInput {
  title?: string;
  durationSeconds?: number;
  notes?: string;
  pacePolicy?: PacePolicy;
  proPresenterMacroId?: string;
}

export interface ProgrammeInput {
  name?: string;
  date?: string;
  startTime?: string;
  syncOrganisationId?: string;
  items?: readonly ProgrammeItemInput[];
}

/** Fields the Builder's form and other callers may change with `update`. */
export type ProgrammePatch = Partial<Omit<Programme, 'id' | 'createdAt' | 'updatedAt' | 'items'>>;
export type ProgrammeItemPatch = Partial<Omit<ProgrammeItem, 'id' | 'programmeId' | 'order'>>;

export const newProgrammeId = (now?: number) => makeLocalId('prg', now);
export const newProgrammeItemId = (now?: number) => makeLocalId('itm', now);

/** Builds one item: new id, duration rounded and clamped, notes empty and policy "flexible" by default. */
export function buildProgrammeItem(programmeId: string, input: ProgrammeItemInput, order: number, now?: number): ProgrammeItem {
  const item: ProgrammeItem = {
    id: newProgrammeItemId(now),
    programmeId,
    order,
    title: typeof input.title === 'string' ? input.title : '',
    durationSeconds: normaliseDuration(input.durationSeconds ?? 0),
    notes: typeof input.notes === 'string' ? input.notes : '',
    pacePolicy: normalisePacePolicy(input.pacePolicy),
  };
  if (typeof input.proPresenterMacroId === 'string' && input.proPresenterMacroId !== '') {
    item.proPresenterMacroId = input.proPresenterMacroId;
  }
  return item;
}

/** Applies an item patch; a duration in the patch is rounded and clamped. */
export function patchProgrammeItem(item: ProgrammeItem, patch: ProgrammeItemPatch): ProgrammeItem {
  const next: ProgrammeItem = { ...item, ...patch, id: item.id, programmeId: item.programmeId, order: item.order };
  if ('durationSeconds' in patch) next.durationSeconds = normaliseDuration(patch.durationSeconds);
  if ('pacePolicy' in patch) next.pacePolicy = normalisePacePolicy(patch.pacePolicy);
  return next;
}

const str = (value: unknown, fallback = '') => (typeof value === 'string' ? value : fallback);
const num = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

function normaliseItem(raw: unknown, programmeId: string): ProgrammeItem | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const item: ProgrammeItem = {
    id: raw.id,
    programmeId,
    order: 0,
    title: str(raw.title),
    durationSeconds: normaliseDuration(raw.durationSeconds),
    notes: str(raw.notes),
    pacePolicy: normalisePacePolicy(raw.pacePolicy),
  };
  if (typeof raw.proPresenterMacroId === 'string' && raw.proPresenterMacroId !== '') {
    item.proPresenterMacroId = raw.proPresenterMacroId;
  }
  return item;
}

/**
 * A stored or received value as a well-formed programme, or null when it has
 * no id. Unknown statuses become "draft", missing items an empty list,
 * invalid items are dropped, positions are renumbered.
 */
export function normaliseProgramme(raw: unknown): Programme | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const id = raw.id;
  const items = Array.isArray(raw.items) ? raw.items.map((item) => normaliseItem(item, id)).filter((item): item is ProgrammeItem => item !== null) : [];
  const createdAt = num(raw.createdAt, 0);
  const programme: Programme = {
    id,
    name: str(raw.name, DEFAULT_PROGRAMME_NAME),
    date: /^\d{4}-\d{2}-\d{2}$/.test(str(raw.date)) ? str(raw.date) : '',
    startTime: /^\d{1,2}:\d{2}$/.test(str(raw.startTime)) ? str(raw.startTime) : '',
    autoStart: raw.autoStart === true,
    autoStop: raw.autoStop === true,
    status: PROGRAMME_STATUSES.includes(raw.status as ProgrammeStatus) ? (raw.status as ProgrammeStatus) : 'draft',
    createdAt,
    updatedAt: num(raw.updatedAt, createdAt),
    items: renumber(items),
  };
  if (typeof raw.syncOrganisationId === 'string' && raw.syncOrganisationId !== '') programme.syncOrganisationId = raw.syncOrganisationId;
  return programme;
}

/** Every valid programme of a stored list, in stored order; duplicates of an id keep the first. */
export function normaliseProgrammeList(raw: readonly unknown[]): Programme[] {
  const seen = new Set<string>();
  const list: Programme[] = [];
  for (const entry of raw) {
    const programme = normaliseProgramme(entry);
    if (!programme || seen.has(programme.id)) continue;
    seen.add(programme.id);
    list.push(programme);
  }
  return list;
}
