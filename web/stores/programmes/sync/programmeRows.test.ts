import { describe, expect, it } from 'vitest';
import type { Programme } from '../programmeModel';
import { programmeToRow, rowsFromAnswer, rowToProgramme } from './programmeRows';

const base = {
  client_id: 'prg-1',
  organisation_id: 'org-a',
  name: 'Sunday',
  event_date: '2026-12-20',
  start_time: '10:30:00',
  status: 'ready',
  items: [{ id: 'itm-1', title: 'Welcome', durationSeconds: 300, pacePolicy: 'protected' }],
  auto_start: true,
  auto_stop: false,
  client_created_at: 1000,
  client_updated_at: 2000,
  deleted_at: null,
};

describe('programme rows', () => {
  it('reads a row back as a workspace programme', () => {
    expect(rowToProgramme(base, 'org-a')).toEqual({
      deleted: false,
      programme: {
        id: 'prg-1',
        name: 'Sunday',
        date: '2026-12-20',
        startTime: '10:30',
        status: 'ready',
        autoStart: true,
        autoStop: false,
        createdAt: 1000,
        updatedAt: 2000,
        syncOrganisationId: 'org-a',
        items: [{ id: 'itm-1', programmeId: 'prg-1', order: 0, title: 'Welcome', durationSeconds: 300, notes: '', pacePolicy: 'protected' }],
      },
    });
  });

  it.each([
    ['empty date and time', { event_date: null, start_time: null }, (p: Programme) => [p.date, p.startTime], ['', '']],
    ['items that are not a list', { items: { not: 'a list' } }, (p: Programme) => p.items, []],
    ['an unknown status', { status: 'archived' }, (p: Programme) => p.status, 'draft'],
  ])('copes with %s', (_name, patch, pick, expected) => {
    expect(pick(rowToProgramme({ ...base, ...patch }, 'org-a')!.programme)).toEqual(expected);
  });

  it('marks deleted rows and ignores rows without a client id or of another organisation', () => {
    expect(rowToProgramme({ ...base, deleted_at: '2026-12-15T12:00:00.000Z' }, 'org-a')?.deleted).toBe(true);
    expect(rowToProgramme({ ...base, client_id: '' }, 'org-a')).toBeNull();
    expect(rowToProgramme(base, 'org-b')).toBeNull();
    expect(rowsFromAnswer({ message: 'nope' }, 'org-a')).toBeNull();
    expect(rowsFromAnswer([base, base, 'junk', { ...base, client_id: 'prg-2' }], 'org-a')?.map((r) => r.programme.id)).toEqual(['prg-1', 'prg-2']);
  });

  it('writes an upload row with nulls for an empty date and time and no deletion mark', () => {
    const programme = rowToProgramme({ ...base, event_date: null, start_time: null }, 'org-a')!.programme;
    const row = programmeToRow(programme, 'org-a', 'user-1');
    expect(row).toMatchObject({ organisation_id: 'org-a', created_by: 'user-1', client_id: 'prg-1', event_date: null, start_time: null, auto_start: true, auto_stop: false, client_created_at: 1000, client_updated_at: 2000 });
    expect(row.items).toBe(programme.items);
    expect('deleted_at' in row).toBe(false);
  });
});
