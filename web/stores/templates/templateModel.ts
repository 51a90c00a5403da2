// Templates: reusable running orders without a date, and the starter set
// every installation begins with.

import { isRecord } from '../../formats/records';
import { makeLocalId } from '../ids';
import { normaliseDuration, normalisePacePolicy, renumber, type PacePolicy } from '../programmes/itemList';

export const DEFAULT_TEMPLATE_NAME = 'Untitled Template';

export interface TemplateItem {
  id: string;
  templateId: string;
  order: number;
  title: string;
  durationSeconds: number;
  notes: string;
  pacePolicy: PacePolicy;
}

export interface Template {
  id: string;
  name: string;
  description: string;
  createdAt: number;
  updatedAt: number;
  items: TemplateItem[];
}

export interface TemplateItemInput {
  title?: string;
  durationSeconds?: number;
  notes?: string;
  pacePolicy?: PacePolicy;
}

export interface TemplateInput {
  name?: string;
  description?: string;
  items?: readonly TemplateItemInput[];
}

export type TemplatePatch = Partial<Pick<Template, 'name' | 'description'>>;
export type TemplateItemPatch = Partial<Omit<TemplateItem, 'id' | 'templateId' | 'order'>>;

export const newTemplateId = (now?: number) => makeLocalId('tpl', now);
export const newTemplateItemId = (now?: number) => makeLocalId('tit', now);

export function buildTemplateItem(templateId: string, input: TemplateItemInput, order: number, now?: number): TemplateItem {
  return {
    id: newTemplateItemId(now),
    templateId,
    order,
    title: typeof input.title === 'string' ? input.title : '',
    durationSeconds: normaliseDuration(input.durationSeconds ?? 0),
    notes: typeof input.notes === 'string' ? input.notes : '',
    pacePolicy: normalisePacePolicy(input.pacePolicy),
  };
}

export function patchTemplateItem(item: TemplateItem, patch: TemplateItemPatch): TemplateItem {
  const next: TemplateItem = { ...item, ...patch, id: item.id, templateId: item.templateId, order: item.order };
  if ('durationSeconds' in patch) next.durationSeconds = normaliseDuration(patch.durationSeconds);
  if ('pacePolicy' in patch) next.pacePolicy = normalisePacePolicy(patch.pacePolicy);
  return next;
}

/** The items of a template or programme as inputs for a new record (title, duration, notes, policy). */
export function itemInputs(items: readonly TemplateItemInput[]): TemplateItemInput[] {
  return items.map((item) => ({ title: item.title, durationSeconds: item.durationSeconds, notes: item.notes, pacePolicy: item.pacePolicy }));
}

const str = (value: unknown, fallback = '') => (typeof value === 'string' ? value : fallback);

export function normaliseTemplate(raw: unknown): Template | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const id = raw.id;
  const items: TemplateItem[] = [];
  if (Array.isArray(raw.items)) {
    for (const entry of raw.items) {
      if (!isRecord(entry) || typeof entry.id !== 'string' || entry.id === '') continue;
      items.push({
        id: entry.id,
        templateId: id,
        order: 0,
        title: str(entry.title),
        durationSeconds: normaliseDuration(entry.durationSeconds),
        notes: str(entry.notes),
        pacePolicy: normalisePacePolicy(entry.pacePolicy),
      });
    }
  }
  const createdAt = typeof raw.createdAt === 'number' && Number.isFinite(raw.createdAt) ? raw.createdAt : 0;
  const name = str(raw.name).trim();
  return {
    id,
    name: name === '' ? DEFAULT_TEMPLATE_NAME : name,
    description: str(raw.description),
    createdAt,
    updatedAt: typeof raw.updatedAt === 'number' && Number.isFinite(raw.updatedAt) ? raw.updatedAt : createdAt,
    items: renumber(items),
  };
}

export function normaliseTemplateList(raw: readonly unknown[]): Template[] {
  const seen = new Set<string>();
  const list: Template[] = [];
  for (const entry of raw) {
    const template = normaliseTemplate(entry);
    if (!template || seen.has(template.id)) continue;
    seen.add(template.id);
    list.push(template);
  }
  return list;
}

const nameKey = (name: string) => name.trim().toLowerCase();

/** Whether another template (not `exceptId`) already has this name, compared trimmed and case-insensitively. */
export function isNameTakenIn(list: readonly Template[], name: string, exceptId?: string): boolean {
  const key = nameKey(name);
  if (key === '') return false;
  return list.some((t) => t.id !== exceptId && nameKey(t.name) === key);
}

export function takenNameError(name: string): string {
  return `A template named "${name.trim()}" already exists.`;
}

export function nameErrorIn(list: readonly Template[], name: string, exceptId?: string): string | null {
  if (name.trim() === '') return 'Template name is required.';
  return isNameTakenIn(list, name, exceptId) ? takenNameError(name) : null;
}

/** The trimmed base (or "Untitled Template"), then "<base> 2", "<base> 3", … until one is free. */
export function suggestNameIn(list: readonly Template[], base: string): string {
  const start = base.trim() === '' ? DEFAULT_TEMPLATE_NAME : base.trim();
  if (!isNameTakenIn(list, start)) return start;
  for (let n = 2; ; n += 1) {
    const candidate = `${start} ${n}`;
    if (!isNameTakenIn(list, candidate)) return candidate;
  }
}

interface Starter {
  name: string;
  description: string;
  items: readonly [string, number][];
}

export const STARTER_TEMPLATES: readonly Starter[] = [
  {
    name: 'Conference Session',
    description: 'A speaker-led session with audience questions.',
    items: [
      ['Welcome', 5],
      ['Opening Remarks', 10],
      ['Speaker Introduction', 5],
      ['Main Presentation', 30],
      ['Questions and Answers', 15],
      ['Closing Notes', 5],
    ],
  },
  {
    name: 'Workshop or Training',
    description: 'A practical learning session with activities and a break.',
    items: [
      ['Welcome and Objectives', 10],
      ['Learning Session One', 25],
      ['Practical Activity', 20],
      ['Break', 10],
      ['Learning Session Two', 25],
      ['Questions and Review', 15],
      ['Next Steps', 5],
    ],
  },
  {
    name: 'Live Event',
    description: 'A flexible running order for a show, ceremony or community event.',
    items: [
      ['Opening', 5],
      ['Welcome and Introduction', 10],
      ['Main Segment One', 20],
      ['Transition', 5],
      ['Main Segment Two', 20],
      ['Audience Interaction', 10],
      ['Closing', 5],
    ],
  },
];

/** Names of starter templates from earlier versions, removed once. */
export const RETIRED_STARTER_NAMES: readonly string[] = ['Sunday Service', 'Thanksgiving Service', 'Youth Sunday Service'];

export function starterInput(starter: Starter): TemplateInput {
  return {
    name: starter.name,
    description: starter.description,
    items: starter.items.map(([title, minutes]) => ({ title, durationSeconds: minutes * 60, notes: '', pacePolicy: 'flexible' })),
  };
}
