// The live running model: a live session (the running order of one programme
// with per-item status, allocation and actual times) and the service report
// a finished session turns into. Pure types and validators only; the stores
// (liveSession.ts, reports.ts) add storage and subscribers.

import { isRecord } from '../../formats/records';

export type LiveSessionStatus = 'live' | 'completed';

export type LiveItemStatus = 'upcoming' | 'current' | 'completed' | 'skipped' | 'not-run';

export const LIVE_ITEM_STATUSES: readonly LiveItemStatus[] = ['upcoming', 'current', 'completed', 'skipped', 'not-run'];

export type LivePacePolicy = 'protected' | 'flexible' | 'optional';

export interface LiveItem {
  /** "lsi-<base-36 epoch ms>-<six random base-36 characters>" */
  id: string;
  programmeItemId: string;
  title: string;
  /** Seconds: the item's duration at launch. */
  plannedDuration: number;
  /** Seconds: the allocation, changed by the operator and by recovery plans; never below 0. */
  adjustedDuration: number;
  pacePolicy: LivePacePolicy;
  proPresenterMacroId?: string;
  actualStart: number | null;
  actualEnd: number | null;
  /** Seconds, or null until the item is completed. */
  actualDuration: number | null;
  status: LiveItemStatus;
  /**
   * Run id of the main timer started for this item when it last began (or
   * was restarted); tells a reloaded console whether the live timer is still
   * counting this item.
   */
  timerRunId?: string;
}

export interface LiveSession {
  /** "ls-<base-36 epoch ms>-<six random base-36 characters>" */
  id: string;
  programmeId: string;
  programmeName: string;
  scheduledStart: number | null;
  actualStart: number;
  actualEnd: number | null;
  currentItemId: string | null;
  status: LiveSessionStatus;
  updatedAt: number;
  items: LiveItem[];
}

export interface ServiceReportItem {
  id: string;
  title: string;
  plannedSeconds: number;
  allocatedSeconds: number;
  actualSeconds: number | null;
  status: LiveItemStatus;
}

export interface ServiceReport {
  /** The session id: one report per session. */
  id: string;
  programmeId: string;
  programmeName: string;
  scheduledStart: number | null;
  actualStart: number;
  actualEnd: number;
  createdAt: number;
  items: ServiceReportItem[];
}

/**
 * Raised on this window after the session is stored: storage events reach
 * only the other windows, and this window's previews must follow too.
 */
export const LIVE_SESSION_CHANGED_EVENT = 'tavrelin:live-session-changed';

export const MAX_REPORTS = 250;
export const MAX_REPORT_ITEMS = 500;
export const REPORT_TEXT_LIMIT = 120;

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isNullableFinite = (value: unknown): value is number | null => value === null || isFiniteNumber(value);

export function isLiveItemStatus(value: unknown): value is LiveItemStatus {
  return typeof value === 'string' && (LIVE_ITEM_STATUSES as readonly string[]).includes(value);
}

function isPacePolicy(value: unknown): value is LivePacePolicy {
  return value === 'protected' || value === 'flexible' || value === 'optional';
}

/** Trims and cuts a text to the report length; the fallback when nothing is left. */
function reportText(value: string, fallback: string): string {
  const trimmed = value.trim();
  if (trimmed === '') return fallback;
  return Array.from(trimmed).slice(0, REPORT_TEXT_LIMIT).join('').trim();
}

export function isValidReportItem(value: unknown): value is ServiceReportItem {
  return (
    isRecord(value) &&
    typeof value.id === 'string' &&
    typeof value.title === 'string' &&
    isFiniteNumber(value.plannedSeconds) &&
    isFiniteNumber(value.allocatedSeconds) &&
    isNullableFinite(value.actualSeconds) &&
    isLiveItemStatus(value.status)
  );
}

export function isValidReport(value: unknown): value is ServiceReport {
  return (
    isRecord(value) &&
    typeof value.id === 'string' &&
    typeof value.programmeId === 'string' &&
    typeof value.programmeName === 'string' &&
    isFiniteNumber(value.actualStart) &&
    isFiniteNumber(value.actualEnd) &&
    isNullableFinite(value.scheduledStart) &&
    Array.isArray(value.items) &&
    value.items.length <= MAX_REPORT_ITEMS &&
    value.items.every(isValidReportItem)
  );
}

/** The report of a completed session, or null when the session has not finished. */
export function reportFromSession(session: LiveSession, createdAt: number): ServiceReport | null {
  if (session.status !== 'completed' || session.actualEnd === null) return null;
  return {
    id: session.id,
    programmeId: session.programmeId,
    programmeName: reportText(session.programmeName, 'Untitled programme'),
    scheduledStart: session.scheduledStart,
    actualStart: session.actualStart,
    actualEnd: session.actualEnd,
    createdAt,
    items: session.items.slice(0, MAX_REPORT_ITEMS).map((item) => ({
      id: item.id,
      title: reportText(item.title, 'Untitled item'),
      plannedSeconds: Math.max(0, item.plannedDuration),
      allocatedSeconds: Math.max(0, item.adjustedDuration),
      actualSeconds: item.actualDuration === null ? null : Math.max(0, item.actualDuration),
      status: item.status,
    })),
  };
}

function normaliseLiveItem(value: unknown): LiveItem | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== 'string' || typeof value.programmeItemId !== 'string' || typeof value.title !== 'string') return null;
  if (!isFiniteNumber(value.plannedDuration) || !isFiniteNumber(value.adjustedDuration)) return null;
  if (!isNullableFinite(value.actualStart) || !isNullableFinite(value.actualEnd) || !isNullableFinite(value.actualDuration)) return null;
  if (!isLiveItemStatus(value.status)) return null;
  const item: LiveItem = {
    id: value.id,
    programmeItemId: value.programmeItemId,
    title: value.title,
    plannedDuration: value.plannedDuration,
    adjustedDuration: Math.max(0, value.adjustedDuration),
    pacePolicy: isPacePolicy(value.pacePolicy) ? value.pacePolicy : 'flexible',
    actualStart: value.actualStart,
    actualEnd: value.actualEnd,
    actualDuration: value.actualDuration,
    status: value.status,
  };
  if (typeof value.proPresenterMacroId === 'string' && value.proPresenterMacroId.trim() !== '') {
    item.proPresenterMacroId = value.proPresenterMacroId;
  }
  if (typeof value.timerRunId === 'string') item.timerRunId = value.timerRunId;
  return item;
}

/** A stored session checked field by field; null when anything essential is wrong. */
export function normaliseLiveSession(value: unknown): LiveSession | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== 'string' || typeof value.programmeId !== 'string' || typeof value.programmeName !== 'string') return null;
  if (value.status !== 'live' && value.status !== 'completed') return null;
  if (!isFiniteNumber(value.actualStart) || !isNullableFinite(value.actualEnd) || !isNullableFinite(value.scheduledStart)) return null;
  if (!isFiniteNumber(value.updatedAt) || !Array.isArray(value.items)) return null;
  const items: LiveItem[] = [];
  for (const raw of value.items) {
    const item = normaliseLiveItem(raw);
    if (item === null) return null;
    items.push(item);
  }
  let currentItemId = typeof value.currentItemId === 'string' ? value.currentItemId : null;
  if (currentItemId !== null && !items.some((item) => item.id === currentItemId)) currentItemId = null;
  return {
    id: value.id,
    programmeId: value.programmeId,
    programmeName: value.programmeName,
    scheduledStart: value.scheduledStart,
    actualStart: value.actualStart,
    actualEnd: value.actualEnd,
    currentItemId,
    status: value.status,
    updatedAt: value.updatedAt,
    items,
  };
}
