import { describe, expect, it } from 'vitest';
import type { Programme } from '../programmeModel';
import { mergeWorkspaceRows, programmesToUpload, uploadBatches } from './mergeRules';
import type { WorkspaceRow } from './programmeRows';

const ORG = 'org-a';

function programme(id: string, updatedAt: number, extra: Partial<Programme> = {}): Programme {
  return { id, name: id, date: '', startTime: '', autoStart: false, autoStop: false, status: 'draft', createdAt: 1, updatedAt, items: [], syncOrganisationId: ORG, ...extra };
}
const row = (id: string, updatedAt: number, deleted = false, name = `${id} (service)`): WorkspaceRow => ({ programme: programme(id, updatedAt, { name }), deleted });
const names = (list: readonly Programme[]) => list.map((p) => p.name);

describe('merging the workspace rows', () => {
  it.each([
    ['a later service copy replaces the local one', 200, false, ['p (service)']],
    ['an older service copy leaves the local one', 50, false, ['p']],
    ['equal times keep the local copy', 100, false, ['p']],
    ['a deletion on the service wins over a newer local copy', 50, true, []],
    ['a deletion on the service wins over an older local copy', 500, true, []],
  ])('%s', (_name, remoteUpdatedAt, deleted, expected) => {
    const merged = mergeWorkspaceRows([programme('p', 100)], [row('p', remoteUpdatedAt, deleted)], ORG);
    expect(names(merged)).toEqual(expected);
  });

  it('keeps local order, leaves device-only and other workspaces alone, and appends new rows', () => {
    const local = [
      programme('device', 1, { syncOrganisationId: undefined }),
      programme('mine', 100),
      programme('theirs', 1, { syncOrganisationId: 'org-b' }),
    ];
    const rows = [row('fresh', 5), row('gone', 5, true), row('mine', 300), row('device', 999), row('theirs', 999)];
    const merged = mergeWorkspaceRows(local, rows, ORG);
    expect(names(merged)).toEqual(['device', 'mine (service)', 'theirs', 'fresh (service)']);
    expect(merged[0]).toBe(local[0]);
    expect(merged[2]).toBe(local[2]);
  });

  it('does not bring back a programme whose deletion is still on its way to the service', () => {
    const merged = mergeWorkspaceRows([], [row('deleted-here', 5), row('new', 5)], ORG, new Set(['deleted-here']));
    expect(names(merged)).toEqual(['new (service)']);
  });
});

describe('choosing what to upload', () => {
  it('sends workspace programmes that are missing or newer than the service copy, never device-only ones', () => {
    const merged = [
      programme('device', 999, { syncOrganisationId: undefined }),
      programme('other-org', 999, { syncOrganisationId: 'org-b' }),
      programme('new', 10),
      programme('newer', 300),
      programme('same', 100),
      programme('older', 100),
    ];
    const rows = [row('newer', 200), row('same', 100), row('older', 200)];
    expect(programmesToUpload(merged, rows, ORG).map((p) => p.id)).toEqual(['new', 'newer']);
  });

  it('splits large uploads into requests below the size limit, keeping every row', () => {
    const rows = Array.from({ length: 7 }, (_, i) => ({ id: i, text: 'x'.repeat(100) }));
    const batches = uploadBatches(rows, 350);
    expect(batches.flat()).toEqual(rows);
    for (const batch of batches) expect(batch.length === 1 || JSON.stringify(batch).length <= 350).toBe(true);
    expect(batches.length).toBeGreaterThan(1);
    expect(uploadBatches([{ big: 'y'.repeat(1000) }], 350)).toHaveLength(1);
    expect(uploadBatches([], 350)).toEqual([]);
  });
});
