// Rules every synchronised record obeys, whichever store owns it (timer,
// settings, outputs, timer rooms): which received versions are plausible at
// all, and one total order between two versions so that every window picks
// the same winner, even when two windows wrote the same revision at once.

import { isRecord } from '../formats/records';

/** A received record dated further ahead of this computer's clock is refused. */
export const FUTURE_TOLERANCE_MS = 60_000;

/** How deep the check for unusable numbers walks into a received record. */
const NUMBER_CHECK_DEPTH = 6;

export interface Version {
  revision: number;
  updatedAt: number;
}

/** True when the value holds NaN or an infinity anywhere (structured clones can carry them). */
export function hasNonFiniteNumber(value: unknown, depth = NUMBER_CHECK_DEPTH): boolean {
  if (typeof value === 'number') return !Number.isFinite(value);
  if (depth <= 0 || typeof value !== 'object' || value === null) return false;
  const members = Array.isArray(value) ? value : Object.values(value);
  return members.some((member) => hasNonFiniteNumber(member, depth - 1));
}

/**
 * Whether a record received from another window, storage or a page address
 * may be considered at all. Refused: a revision or change time that is a
 * negative or unusable number, a change time more than a minute ahead of
 * `now`, a change time before the local data was last cleared, and any NaN or
 * infinity inside the record. Missing counters count as 0 (the stores'
 * normalisers fill them in).
 */
export function isPlausibleRecord(value: unknown, now: number, clearedAt = 0): boolean {
  if (!isRecord(value)) return false;
  if (hasNonFiniteNumber(value)) return false;
  for (const field of ['revision', 'updatedAt'] as const) {
    const n = value[field];
    if (typeof n === 'number' && n < 0) return false;
  }
  const updatedAt = typeof value.updatedAt === 'number' ? value.updatedAt : 0;
  if (updatedAt > now + FUTURE_TOLERANCE_MS) return false;
  return updatedAt >= clearedAt;
}

export type VersionOrder = 'revision-first' | 'time-first';

function compareNumbers(a: number, b: number): number {
  return a === b ? 0 : a > b ? 1 : -1;
}

/** Orders two versions by revision then change time, or by change time then revision. */
export function compareVersions(a: Version, b: Version, order: VersionOrder = 'revision-first'): number {
  const [first, second] = order === 'revision-first' ? (['revision', 'updatedAt'] as const) : (['updatedAt', 'revision'] as const);
  return compareNumbers(a[first], b[first]) || compareNumbers(a[second], b[second]);
}

function serialised(value: unknown): string {
  try {
    return JSON.stringify(value) ?? '';
  } catch {
    return '';
  }
}

/**
 * The last word between two records of the same version: the one whose
 * serialised content sorts later. Every window computes the same answer, so
 * copies that were written at the same revision and instant still converge.
 * Identical content answers 0 (nothing to adopt).
 */
export function compareContent(a: unknown, b: unknown): number {
  const x = serialised(a);
  const y = serialised(b);
  return x === y ? 0 : x > y ? 1 : -1;
}

/** Whether `incoming` replaces `current` under the total order (version, then content). */
export function winsOver<T extends Version>(
  incoming: T,
  current: T,
  order: VersionOrder = 'revision-first',
  content: (record: T) => unknown = (record) => record,
): boolean {
  const byVersion = compareVersions(incoming, current, order);
  if (byVersion !== 0) return byVersion > 0;
  return compareContent(content(incoming), content(current)) > 0;
}

const REVISION_AT_START = /"revision":(\d+(?:\.\d+)?)/;
const UPDATED_AT_START = /"updatedAt":(\d+(?:\.\d+)?)/;
const PEEK_CHARS = 512;

/**
 * The version of a stored record read from the start of its JSON text, where
 * this application's writers put it, without parsing a value that may carry
 * megabytes of media. Null when it is not found there.
 */
export function peekVersion(raw: string): Version | null {
  const head = raw.slice(0, PEEK_CHARS);
  const revision = REVISION_AT_START.exec(head);
  const updatedAt = UPDATED_AT_START.exec(head);
  if (!revision || !updatedAt) return null;
  return { revision: Number(revision[1]), updatedAt: Number(updatedAt[1]) };
}
