import { beforeEach, describe, expect, it } from 'vitest';
import type { AccountAnswer, AccountRequest } from '../../account/accountApi';
import type { AccountSession } from '../../account/sessionRecord';
import type { OrganisationRole } from '../programmeAccess';
import type { Programme } from '../programmeModel';
import { enqueueDeletion, readDeletionQueue } from './deletionQueue';
import { requestSyncPass, type SyncPassDeps } from './syncPass';

const ORG = 'org-a';

function programme(id: string, updatedAt: number, extra: Partial<Programme> = {}): Programme {
  return { id, name: id, date: '', startTime: '', autoStart: false, autoStop: false, status: 'draft', createdAt: 1, updatedAt, items: [], syncOrganisationId: ORG, ...extra };
}

/** The service's programme table as the account service keeps it, with its write rule (editors only). */
class FakeService {
  rows = new Map<string, Record<string, unknown>>();
  calls: string[] = [];
  down = false;
  refuseDeletions = false;
  /** Called while a read is on its way, before it answers. */
  duringRead: (() => void) | null = null;

  constructor(public role: OrganisationRole) {}

  seed(p: Programme, deletedAt: string | null = null) {
    this.rows.set(p.id, { client_id: p.id, organisation_id: ORG, name: p.name, event_date: null, start_time: null, status: p.status, items: p.items, auto_start: false, auto_stop: false, client_created_at: p.createdAt, client_updated_at: p.updatedAt, deleted_at: deletedAt });
  }

  async request(r: AccountRequest): Promise<AccountAnswer> {
    const method = r.method ?? (r.body === undefined ? 'GET' : 'POST');
    this.calls.push(method);
    if (this.down) return { ok: false, status: 0, body: null };
    const editor = ['owner', 'admin', 'planner'].includes(this.role);
    const query = new URLSearchParams(r.path.split('?')[1]);
    if (method === 'GET') {
      expect(query.get('organisation_id')).toBe(`eq.${ORG}`);
      expect(query.get('select')).toBe('client_id,organisation_id,name,event_date,start_time,status,items,auto_start,auto_stop,client_created_at,client_updated_at,deleted_at');
      this.duringRead?.();
      return { ok: true, status: 200, body: [...this.rows.values()] };
    }
    if (method === 'PATCH') {
      if (this.refuseDeletions) return { ok: false, status: 500, body: null };
      const id = (query.get('client_id') ?? '').replace(/^eq\./, '');
      const existing = this.rows.get(id);
      if (editor && existing) existing.deleted_at = (r.body as { deleted_at: string }).deleted_at;
      return { ok: true, status: 204, body: null };
    }
    expect(r.path).toBe('/rest/v1/programmes?on_conflict=organisation_id,client_id');
    expect(r.headers?.prefer).toBe('resolution=merge-duplicates,return=minimal');
    if (!editor) return { ok: false, status: 403, body: { message: 'refused' } };
    for (const row of r.body as Record<string, unknown>[]) {
      expect(row).not.toHaveProperty('deleted_at');
      const existing = this.rows.get(row.client_id as string);
      this.rows.set(row.client_id as string, { ...row, deleted_at: existing?.deleted_at ?? null });
    }
    return { ok: true, status: 201, body: null };
  }
}

function setUp(role: OrganisationRole, local: Programme[] = []) {
  const service = new FakeService(role);
  const device = {
    list: local as readonly Programme[],
    online: true,
    guest: false,
    session: { accessToken: 'token', refreshToken: 'r', expiresAt: 0, email: 'a@example.org', organisationName: 'A', userId: 'user-1', organisationId: ORG, role } as AccountSession | null,
    adopted: 0,
  };
  const deps: SyncPassDeps = {
    isOnline: () => device.online,
    isGuest: () => device.guest,
    isConfigured: () => true,
    validSession: async () => device.session,
    storedSession: () => device.session,
    request: (r) => service.request(r),
    programmes: () => device.list,
    adopt: (list) => {
      device.list = list;
      device.adopted += 1;
    },
    now: () => Date.UTC(2026, 11, 16, 3, 0, 0),
  };
  return { service, device, pass: () => requestSyncPass(deps) };
}

beforeEach(() => localStorage.clear());

describe('a sync pass', () => {
  it('pulls new and newer workspace programmes and uploads local ones the service lacks or holds older', async () => {
    const { service, device, pass } = setUp('planner', [programme('local-new', 50), programme('edited-here', 400), programme('device', 9, { syncOrganisationId: undefined })]);
    service.seed(programme('edited-here', 300));
    service.seed(programme('from-elsewhere', 100));
    expect(await pass()).toBe('done');
    expect(device.list.map((p) => p.id)).toEqual(['local-new', 'edited-here', 'device', 'from-elsewhere']);
    expect(service.rows.get('edited-here')).toMatchObject({ client_updated_at: 400, created_by: 'user-1' });
    expect(service.rows.has('local-new')).toBe(true);
    expect(service.rows.has('device')).toBe(false);
    // Nothing changed since: the next pass reads and leaves everything alone.
    service.calls = [];
    const adopted = device.adopted;
    await pass();
    expect(service.calls).toEqual(['GET']);
    expect(device.adopted).toBe(adopted);
  });

  it('keeps the later edit on both devices after both have synced', async () => {
    const first = setUp('planner', [programme('shared', 100, { name: 'Old' })]);
    await first.pass();
    const second = setUp('admin', []);
    second.service.rows = first.service.rows;
    await second.pass();
    second.device.list = [programme('shared', 200, { name: 'Edited on the second device' })];
    first.device.list = [programme('shared', 150, { name: 'Edited on the first device' })];
    await first.pass();
    await second.pass();
    await first.pass();
    expect(first.device.list[0].name).toBe('Edited on the second device');
    expect(second.device.list[0].name).toBe('Edited on the second device');
  });

  it('lets a viewer pull programmes but never upload or delete', async () => {
    enqueueDeletion({ clientId: 'whatever', organisationId: ORG });
    const { service, device, pass } = setUp('viewer', [programme('viewer-made', 50)]);
    service.seed(programme('shared', 100));
    expect(await pass()).toBe('merged');
    expect(device.list.map((p) => p.id)).toEqual(['viewer-made', 'shared']);
    expect(service.calls).toEqual(['GET']);
    expect(service.rows.has('viewer-made')).toBe(false);
  });

  it('keeps a deletion queued while offline and sends it at the next pass that can', async () => {
    const { service, device, pass } = setUp('owner', []);
    service.seed(programme('gone', 100));
    enqueueDeletion({ clientId: 'gone', organisationId: ORG });
    enqueueDeletion({ clientId: 'elsewhere', organisationId: 'org-b' });
    device.online = false;
    expect(await pass()).toBe('skipped');
    expect(service.calls).toEqual([]);
    device.online = true;
    service.refuseDeletions = true;
    await pass();
    expect(readDeletionQueue()).toHaveLength(2);
    expect(device.list).toEqual([]);
    service.refuseDeletions = false;
    await pass();
    expect(service.rows.get('gone')?.deleted_at).toBe('2026-12-16T03:00:00.000Z');
    expect(readDeletionQueue()).toEqual([{ clientId: 'elsewhere', organisationId: 'org-b' }]);
    expect(device.list).toEqual([]);
  });

  it('never damages the local list when the service fails or the account moves on', async () => {
    const local = [programme('a', 100)];
    const { service, device, pass } = setUp('planner', local);
    service.seed(programme('a', 999, { name: 'remote' }));
    service.seed(programme('b', 1));
    service.down = true;
    expect(await pass()).toBe('stopped');
    expect(device.list).toBe(local);
    service.down = false;
    service.duringRead = () => {
      device.session = { ...device.session!, organisationId: 'org-b' };
    };
    expect(await pass()).toBe('stopped');
    expect(device.list).toBe(local);
    expect(service.calls.filter((c) => c === 'POST')).toEqual([]);
  });

  it('keeps an edit made while the rows were on their way and uploads it', async () => {
    const { service, device, pass } = setUp('planner', [programme('a', 100)]);
    service.seed(programme('a', 100));
    service.seed(programme('b', 50));
    service.duringRead = () => {
      device.list = [programme('a', 500, { name: 'typed during the pass' }), programme('c', 510)];
    };
    await pass();
    expect(device.list.map((p) => p.name)).toEqual(['typed during the pass', 'c', 'b']);
    expect(service.rows.get('a')).toMatchObject({ name: 'typed during the pass', client_updated_at: 500 });
    expect(service.rows.has('c')).toBe(true);
  });

  it.each([
    ['in guest mode', (d: ReturnType<typeof setUp>['device']) => (d.guest = true)],
    ['without a session', (d: ReturnType<typeof setUp>['device']) => (d.session = null)],
    ['without an organisation', (d: ReturnType<typeof setUp>['device']) => (d.session = { ...d.session!, organisationId: undefined })],
    ['without a role', (d: ReturnType<typeof setUp>['device']) => (d.session = { ...d.session!, role: undefined })],
  ])('does nothing %s', async (_name, change) => {
    const { service, device, pass } = setUp('owner', [programme('a', 1)]);
    change(device);
    expect(await pass()).toBe('skipped');
    expect(service.calls).toEqual([]);
  });

  it('joins a pass that is already running instead of starting another', async () => {
    const { service, pass } = setUp('planner', []);
    const first = pass();
    const second = pass();
    expect(second).toBe(first);
    await first;
    expect(service.calls).toEqual(['GET']);
  });
});
