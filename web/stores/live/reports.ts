// The service report store: every finished live session leaves one report,
// kept on this device under tavrelin.reports.v1 (oldest first, the newest
// 250). Reports are checked on load and whenever another window changes the
// key; invalid records are left out.

import { createStore, type Store } from '../createStore';
import { createListStorage, parseList, STORAGE_KEYS } from '../storage';
import { isValidReport, MAX_REPORTS, reportFromSession, type LiveSession, type ServiceReport } from './liveModel';

const storage = createListStorage<unknown>(STORAGE_KEYS.reports);

/** Keeps the valid reports of a parsed list, the newest 250. */
export function normaliseReports(list: readonly unknown[]): ServiceReport[] {
  const valid = list.filter(isValidReport);
  return valid.length > MAX_REPORTS ? valid.slice(valid.length - MAX_REPORTS) : valid;
}

const store: Store<readonly ServiceReport[]> = createStore<readonly ServiceReport[]>({
  load: () => normaliseReports(storage.readAll()),
  start: (self) => {
    storage.subscribe((newValue) => self.set(normaliseReports(parseList(newValue ?? '[]'))));
  },
});

/** Every report, oldest first. */
export function getReports(): readonly ServiceReport[] {
  return store.getSnapshot();
}

export function getReport(id: string): ServiceReport | null {
  return store.getSnapshot().find((report) => report.id === id) ?? null;
}

export const subscribeReports = store.subscribe;

export const reportsStore = { getSnapshot: getReports, subscribe: subscribeReports };

/**
 * Writes the report of a completed session unless one with its id exists.
 * The stored list is read again first, so a report another window wrote a
 * moment ago (its storage event not yet delivered) is not written twice.
 * Answers the report written, or null when nothing was written.
 */
export function writeSessionReport(session: LiveSession, now: number = Date.now()): ServiceReport | null {
  const report = reportFromSession(session, now);
  if (report === null) return null;
  const stored = normaliseReports(storage.readAll());
  const current = store.getSnapshot();
  if (stored.some((r) => r.id === report.id) || current.some((r) => r.id === report.id)) {
    if (!current.some((r) => r.id === report.id)) store.set(stored);
    return null;
  }
  const next = normaliseReports([...stored, report]);
  storage.writeAll(next);
  store.set(next);
  return report;
}
