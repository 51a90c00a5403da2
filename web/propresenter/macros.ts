// Reading ProPresenter's macro list and building its two API paths.

import { isRecord } from '../formats/records';

export interface ProPresenterMacro {
  id: string;
  name: string;
}

export const MACRO_LIST_PATH = '/v1/macros';

export function macroTriggerPath(id: string): string {
  return `/v1/macro/${encodeURIComponent(id)}/trigger`;
}

function macroId(entry: Record<string, unknown>): string {
  const key = ['id', 'uuid', 'macroID'].find((name) => entry[name] !== undefined);
  if (key === undefined) return '';
  const value = entry[key];
  if (typeof value === 'string') return value;
  if (isRecord(value) && typeof value.string === 'string') return value.string;
  return '';
}

function macroName(entry: Record<string, unknown>): string {
  const key = ['name', 'macroName'].find((name) => entry[name] !== undefined);
  const value = key === undefined ? undefined : entry[key];
  return typeof value === 'string' ? value : '';
}

/** The macros of a list answer (an array, or an object with a `macros` array), in order. */
export function parseMacroList(body: unknown): ProPresenterMacro[] {
  const list = Array.isArray(body) ? body : isRecord(body) && Array.isArray(body.macros) ? body.macros : [];
  const macros: ProPresenterMacro[] = [];
  for (const entry of list) {
    if (!isRecord(entry)) continue;
    const id = macroId(entry);
    const name = macroName(entry);
    if (id.trim() !== '' && name.trim() !== '') macros.push({ id, name });
  }
  return macros;
}
