// How the Programmes page groups and orders programmes.

import type { Programme, ProgrammeStatus } from './programmeModel';

export type ProgrammeTab = 'upcoming' | 'drafts' | 'previous';

export const PROGRAMME_TABS: readonly { value: ProgrammeTab; label: string; status: ProgrammeStatus }[] = [
  { value: 'upcoming', label: 'Upcoming', status: 'ready' },
  { value: 'drafts', label: 'Drafts', status: 'draft' },
  { value: 'previous', label: 'Previous', status: 'completed' },
];

/** The tab's programmes by date (undated last), then most recently changed first. */
export function programmesInTab(list: readonly Programme[], tab: ProgrammeTab): Programme[] {
  const status = PROGRAMME_TABS.find((t) => t.value === tab)?.status ?? 'ready';
  return list
    .filter((p) => p.status === status)
    .sort((a, b) => {
      const da = a.date === '' ? '9999' : a.date;
      const db = b.date === '' ? '9999' : b.date;
      if (da !== db) return da < db ? -1 : 1;
      return b.updatedAt - a.updatedAt;
    });
}

/** "Auto Start + Stop", "Auto Start", "Auto Stop" or null. */
export function automationBadge(p: { autoStart: boolean; autoStop: boolean }): string | null {
  if (p.autoStart && p.autoStop) return 'Auto Start + Stop';
  if (p.autoStart) return 'Auto Start';
  if (p.autoStop) return 'Auto Stop';
  return null;
}
