// The template store (tavrelin.templates.v1, newest created first). Any
// window may change templates. On first load in a window the retired
// starters are removed once and the starter set is added once; two markers
// remember that both happened, so deleted starters stay deleted.

import { useStore } from '../createStore';
import { createEditedList } from '../editedList';
import { STORAGE_KEYS, writeJson, writeRaw } from '../storage';
import { insertAfter, moveInList, removeFromList, replaceInList } from '../programmes/itemList';
import {
  buildTemplateItem,
  DEFAULT_TEMPLATE_NAME,
  isNameTakenIn,
  itemInputs,
  nameErrorIn,
  newTemplateId,
  newTemplateItemId,
  normaliseTemplateList,
  patchTemplateItem,
  RETIRED_STARTER_NAMES,
  STARTER_TEMPLATES,
  starterInput,
  suggestNameIn,
  takenNameError,
  type Template,
  type TemplateInput,
  type TemplateItem,
  type TemplateItemInput,
  type TemplateItemPatch,
  type TemplatePatch,
} from './templateModel';

/** A marker's value; "error" when storage could not be read, so the step is skipped for this load. */
function readMarker(key: string): string | null | 'error' {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return 'error';
  }
}

function buildTemplate(input: TemplateInput, name: string, now: number): Template {
  const id = newTemplateId(now);
  return {
    id,
    name,
    description: typeof input.description === 'string' ? input.description : '',
    createdAt: now,
    updatedAt: now,
    items: (input.items ?? []).map((item, index) => buildTemplateItem(id, item, index, now)),
  };
}

/** Removes retired starters and adds the starter set, each at most once per installation. */
export function starterUpkeep(loaded: Template[], now: number = Date.now()): Template[] {
  let list = loaded;
  let changed = false;
  if (readMarker(STORAGE_KEYS.templatesLegacyStartersRemoved) === null) {
    const kept = list.filter((t) => !RETIRED_STARTER_NAMES.includes(t.name));
    if (kept.length !== list.length) {
      list = kept;
      changed = true;
    }
    if (changed) writeJson(STORAGE_KEYS.templates, list);
    writeRaw(STORAGE_KEYS.templatesLegacyStartersRemoved, '1');
  }
  if (readMarker(STORAGE_KEYS.templatesSeeded) === null) {
    const added: Template[] = [];
    for (const starter of STARTER_TEMPLATES) {
      if (isNameTakenIn([...added, ...list], starter.name)) continue;
      added.push(buildTemplate(starterInput(starter), starter.name, now));
    }
    if (added.length > 0) {
      // Newest created first: the first starter ends up at the front.
      list = [...added, ...list];
      writeJson(STORAGE_KEYS.templates, list);
    }
    writeRaw(STORAGE_KEYS.templatesSeeded, '1');
  }
  return list;
}

const edited = createEditedList<Template>(STORAGE_KEYS.templates, normaliseTemplateList, (list) => starterUpkeep(list));

export const templateStore = edited.store;

function changeTemplate(id: string, change: (template: Template) => Template | null, now = Date.now()): Template | null {
  const all = edited.current();
  const index = all.findIndex((t) => t.id === id);
  if (index < 0) return null;
  const changed = change(all[index]);
  if (!changed) return null;
  const next = { ...changed, id, createdAt: all[index].createdAt, updatedAt: now };
  const nextList = all.slice();
  nextList[index] = next;
  edited.save(nextList);
  return next;
}

function changeItems(id: string, change: (items: readonly TemplateItem[]) => TemplateItem[] | null): Template | null {
  return changeTemplate(id, (template) => {
    const items = change(template.items);
    return items ? { ...template, items } : null;
  });
}

// ---- readers ----

export function getTemplates(): readonly Template[] {
  return templateStore.getSnapshot();
}

export function getTemplate(id: string): Template | null {
  return templateStore.getSnapshot().find((t) => t.id === id) ?? null;
}

export function useTemplates(): readonly Template[] {
  return useStore(templateStore);
}

export function useTemplate(id: string): Template | null {
  return useStore(templateStore, (list) => list.find((t) => t.id === id) ?? null);
}

export function isNameTaken(name: string, exceptId?: string): boolean {
  return isNameTakenIn(edited.current(), name, exceptId);
}

/** "Template name is required.", `A template named "<name>" already exists.`, or null. */
export function nameError(name: string, exceptId?: string): string | null {
  return nameErrorIn(edited.current(), name, exceptId);
}

export function suggestName(base: string): string {
  return suggestNameIn(edited.current(), base);
}

// ---- actions ----

/** Creates a template at the front of the list; throws an Error with the taken-name text when the name is taken. */
export function create(input: TemplateInput = {}, now: number = Date.now()): Template {
  const all = edited.current();
  const name = typeof input.name === 'string' && input.name.trim() !== '' ? input.name.trim() : DEFAULT_TEMPLATE_NAME;
  if (isNameTakenIn(all, name)) throw new Error(takenNameError(name));
  const template = buildTemplate(input, name, now);
  edited.save([template, ...all]);
  return template;
}

/** Merges the patch; a new name is trimmed and must be free (throws the taken-name error otherwise). */
export function update(id: string, patch: TemplatePatch): Template | null {
  const all = edited.current();
  if (!all.some((t) => t.id === id)) return null;
  const next: TemplatePatch = { ...patch };
  if (typeof patch.name === 'string') {
    const name = patch.name.trim();
    const error = nameErrorIn(all, name, id);
    if (error) throw new Error(error);
    next.name = name;
  }
  return changeTemplate(id, (template) => ({ ...template, ...next }));
}

/** A copy named `name` or "<source name> Copy" (made free); throws the taken-name error for a taken name. */
export function duplicate(id: string, name?: string): Template | null {
  const source = edited.current().find((t) => t.id === id);
  if (!source) return null;
  return create({
    name: name ?? suggestName(`${source.name} Copy`),
    description: source.description,
    items: itemInputs(source.items),
  });
}

export function remove(id: string): boolean {
  const all = edited.current();
  if (!all.some((t) => t.id === id)) return false;
  edited.save(all.filter((t) => t.id !== id));
  return true;
}

export function addItem(id: string, input: TemplateItemInput): TemplateItem | null {
  let added: TemplateItem | null = null;
  changeItems(id, (items) => {
    added = buildTemplateItem(id, input, items.length);
    return [...items, added];
  });
  return added;
}

export function updateItem(id: string, itemId: string, patch: TemplateItemPatch): Template | null {
  return changeItems(id, (items) => replaceInList(items, itemId, (item) => patchTemplateItem(item, patch)));
}

export function duplicateItem(id: string, itemId: string): Template | null {
  return changeItems(id, (items) => {
    const source = items.find((item) => item.id === itemId);
    return source ? insertAfter(items, itemId, { ...source, id: newTemplateItemId() }) : null;
  });
}

export function removeItem(id: string, itemId: string): Template | null {
  return changeItems(id, (items) => removeFromList(items, itemId));
}

export function moveItem(id: string, from: number, to: number): Template | null {
  return changeItems(id, (items) => moveInList(items, from, to));
}

export const templates = {
  isNameTaken,
  nameError,
  suggestName,
  create,
  update,
  duplicate,
  remove,
  addItem,
  updateItem,
  duplicateItem,
  removeItem,
  moveItem,
  getTemplates,
  getTemplate,
  subscribe: templateStore.subscribe,
};
