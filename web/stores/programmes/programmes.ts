// The programme store: every programme of this device under
// tavrelin.programmes.v1, newest created first. Only the main window edits
// the list; other windows refresh from storage events. Before every change
// the stored list is read again, so a change made elsewhere since this
// window last looked is built upon rather than overwritten.

import { useStore } from '../createStore';
import { createEditedList } from '../editedList';
import { newProgrammeStart } from '../../formats/scheduleTime';
import { STORAGE_KEYS, WINDOW_EVENTS } from '../storage';
import { insertAfter, moveInList, removeFromList, renumber, replaceInList } from './itemList';
import { isProgrammeEditable, isProgrammeVisible } from './programmeAccess';
import {
  buildProgrammeItem,
  DEFAULT_PROGRAMME_NAME,
  newProgrammeId,
  newProgrammeItemId,
  normaliseProgrammeList,
  patchProgrammeItem,
  PROGRAMME_STATUSES,
  type Programme,
  type ProgrammeInput,
  type ProgrammeItem,
  type ProgrammeItemInput,
  type ProgrammeItemPatch,
  type ProgrammePatch,
  type ProgrammeStatus,
} from './programmeModel';

const list = createEditedList<Programme>(STORAGE_KEYS.programmes, normaliseProgrammeList);

export const programmeStore = list.store;
const currentList = list.current;
const save = list.save;

/**
 * Applies `change` to one programme behind the edit guard; answers the new
 * record, or null when the programme is missing, may not be edited or the
 * change did nothing.
 */
function changeProgramme(id: string, change: (programme: Programme) => Programme | null, now = Date.now()): Programme | null {
  const all = currentList();
  const index = all.findIndex((p) => p.id === id);
  if (index < 0) return null;
  const programme = all[index];
  if (!isProgrammeEditable(programme)) return null;
  const changed = change(programme);
  if (!changed) return null;
  const next = { ...changed, id: programme.id, createdAt: programme.createdAt, updatedAt: now };
  const nextList = all.slice();
  nextList[index] = next;
  save(nextList);
  return next;
}

function changeItems(id: string, change: (items: readonly ProgrammeItem[], programme: Programme) => ProgrammeItem[] | null): Programme | null {
  return changeProgramme(id, (programme) => {
    const items = change(programme.items, programme);
    return items ? { ...programme, items } : null;
  });
}

// ---- readers ----

/** Every programme, newest created first (including ones this window may not see). */
export function getProgrammes(): readonly Programme[] {
  return programmeStore.getSnapshot();
}

export function getProgramme(id: string): Programme | null {
  return programmeStore.getSnapshot().find((p) => p.id === id) ?? null;
}

/** The programmes this window may show. */
export function getVisibleProgrammes(): Programme[] {
  return programmeStore.getSnapshot().filter((p) => isProgrammeVisible(p));
}

export function subscribeProgrammes(listener: () => void): () => void {
  return programmeStore.subscribe(listener);
}

/** Re-renders on every change; `useProgramme(id)` gives one record or null. */
export function useProgrammes(): readonly Programme[] {
  return useStore(programmeStore);
}

export function useProgramme(id: string): Programme | null {
  return useStore(programmeStore, (list) => list.find((p) => p.id === id) ?? null);
}

// ---- actions ----

/**
 * Creates a draft, puts it first and saves it. Unless given, it starts at the
 * next full quarter-hour at least ten minutes ahead, so it can be saved and
 * renamed before that moment comes.
 */
export function create(fields: ProgrammeInput = {}, now: number = Date.now()): Programme {
  const id = newProgrammeId(now);
  const start = newProgrammeStart(now);
  const programme: Programme = {
    id,
    name: typeof fields.name === 'string' ? fields.name : DEFAULT_PROGRAMME_NAME,
    date: typeof fields.date === 'string' ? fields.date : start.date,
    startTime: typeof fields.startTime === 'string' ? fields.startTime : start.startTime,
    autoStart: false,
    autoStop: false,
    status: 'draft',
    createdAt: now,
    updatedAt: now,
    items: (fields.items ?? []).map((item, index) => buildProgrammeItem(id, item, index, now)),
  };
  if (fields.syncOrganisationId) programme.syncOrganisationId = fields.syncOrganisationId;
  save([programme, ...currentList()]);
  return programme;
}

/** Shallow-merges the patch (id, creation time and items stay). */
export function update(id: string, patch: ProgrammePatch): Programme | null {
  return changeProgramme(id, (programme) => {
    const next: Programme = { ...programme, ...patch, id: programme.id, items: programme.items };
    if ('syncOrganisationId' in patch && !patch.syncOrganisationId) delete next.syncOrganisationId;
    return next;
  });
}

export function setStatus(id: string, status: ProgrammeStatus): Programme | null {
  if (!PROGRAMME_STATUSES.includes(status)) return null;
  return changeProgramme(id, (programme) => ({ ...programme, status }));
}

/** Announces the removal with `tavrelin:programme-removed` (detail: the programme), then removes and saves. */
export function remove(id: string): boolean {
  const programme = currentList().find((p) => p.id === id);
  if (!programme || !isProgrammeEditable(programme)) return false;
  if (typeof window !== 'undefined') {
    try {
      window.dispatchEvent(new CustomEvent<Programme>(WINDOW_EVENTS.programmeRemoved, { detail: programme }));
    } catch (error) {
      console.error('[Tavrelin] programme removal listener failed', error);
    }
  }
  save(currentList().filter((p) => p.id !== id));
  return true;
}

export function addItem(id: string, input: ProgrammeItemInput): ProgrammeItem | null {
  let added: ProgrammeItem | null = null;
  changeItems(id, (items) => {
    added = buildProgrammeItem(id, input, items.length);
    return [...items, added];
  });
  return added;
}

export function updateItem(id: string, itemId: string, patch: ProgrammeItemPatch): Programme | null {
  return changeItems(id, (items) => replaceInList(items, itemId, (item) => patchProgrammeItem(item, patch)));
}

export function duplicateItem(id: string, itemId: string): ProgrammeItem | null {
  let copy: ProgrammeItem | null = null;
  changeItems(id, (items) => {
    const source = items.find((item) => item.id === itemId);
    if (!source) return null;
    copy = { ...source, id: newProgrammeItemId() };
    return insertAfter(items, itemId, copy);
  });
  if (!copy) return null;
  return getProgramme(id)?.items.find((item) => item.id === (copy as ProgrammeItem).id) ?? null;
}

export function removeItem(id: string, itemId: string): Programme | null {
  return changeItems(id, (items) => removeFromList(items, itemId));
}

export function moveItem(id: string, from: number, to: number): Programme | null {
  return changeItems(id, (items) => moveInList(items, from, to));
}

/** Replaces the whole item list (positions renumbered); for callers that rebuild the running order. */
export function replaceItems(id: string, items: readonly ProgrammeItem[]): Programme | null {
  return changeItems(id, () => renumber(items.map((item) => ({ ...item, programmeId: id }))));
}

// ---- workspace sync ----

/** The list a sync pass merges into: the stored one when another window changed it. */
export function getProgrammesForSync(): readonly Programme[] {
  return currentList();
}

/**
 * Replaces the whole list with the result of a sync merge. It bypasses the
 * edit guard: the service's copy of a workspace programme is adopted even
 * where this account may only read it.
 */
export function adoptSyncedList(next: readonly Programme[]): void {
  save(next);
}

export const programmes = {
  create,
  update,
  setStatus,
  remove,
  addItem,
  updateItem,
  duplicateItem,
  removeItem,
  moveItem,
  replaceItems,
  getProgrammes,
  getProgramme,
  getVisibleProgrammes,
  subscribe: subscribeProgrammes,
};
