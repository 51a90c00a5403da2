import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AccountSession } from '../../account/sessionRecord';

const QUEUE = 'tavrelin.programmes.sync-deletions.v1';
const SESSION = 'tavrelin.account.session.v1';

const session = (organisationId: string | undefined, role: AccountSession['role']): AccountSession => ({
  accessToken: 'a',
  refreshToken: 'r',
  expiresAt: Date.now() + 3_600_000,
  email: 'p@example.org',
  organisationName: 'Choir',
  userId: 'user-1',
  organisationId,
  role,
});

async function fresh() {
  vi.resetModules();
  const queue = await import('./deletionQueue');
  const store = await import('../programmes');
  const access = await import('../programmeAccess');
  return { ...queue, store, access };
}

beforeEach(() => localStorage.clear());

describe('the deletion queue', () => {
  it.each([
    ['a planner of the workspace', session('org-a', 'planner'), 'org-a', true],
    ['an owner', session('org-a', 'owner'), 'org-a', true],
    ['an operator', session('org-a', 'operator'), 'org-a', false],
    ['a programme of another workspace', session('org-a', 'admin'), 'org-b', false],
    ['a device-only programme', session('org-a', 'admin'), undefined, false],
    ['no organisation', session(undefined, 'admin'), 'org-a', false],
    ['no session', null, 'org-a', false],
  ])('a removal by %s', async (_name, who, programmeOrg, queued) => {
    const q = await fresh();
    expect(q.deletionFor({ id: 'prg-1', syncOrganisationId: programmeOrg }, who) !== null).toBe(queued);
  });

  it('reads an unreadable value as empty and never queues a deletion twice', async () => {
    const q = await fresh();
    localStorage.setItem(QUEUE, '{not json');
    expect(q.readDeletionQueue()).toEqual([]);
    localStorage.setItem(QUEUE, JSON.stringify([{ clientId: 'a', organisationId: 'o' }, { clientId: 7 }, 'x', { clientId: 'a', organisationId: 'o' }]));
    expect(q.readDeletionQueue()).toEqual([{ clientId: 'a', organisationId: 'o' }]);
    expect(q.enqueueDeletion({ clientId: 'a', organisationId: 'o' })).toBe(false);
    expect(q.enqueueDeletion({ clientId: 'b', organisationId: 'o' })).toBe(true);
    q.dropDeletions([{ clientId: 'a', organisationId: 'o' }]);
    expect(JSON.parse(localStorage.getItem(QUEUE)!)).toEqual([{ clientId: 'b', organisationId: 'o' }]);
  });

  it('queues a workspace programme the planner removes, and announces it once', async () => {
    localStorage.setItem(SESSION, JSON.stringify(session('org-a', 'planner')));
    const q = await fresh();
    q.access.setProgrammeAccess({ signedIn: true, guest: false, organisationId: 'org-a', role: 'planner' });
    q.watchProgrammeRemovals();
    q.watchProgrammeRemovals();
    const announced = vi.fn();
    q.onDeletionQueued(announced);
    const shared = q.store.create({ name: 'Shared', syncOrganisationId: 'org-a' });
    const local = q.store.create({ name: 'Local' });
    q.store.remove(shared.id);
    q.store.remove(local.id);
    expect(q.readDeletionQueue()).toEqual([{ clientId: shared.id, organisationId: 'org-a' }]);
    expect(announced).toHaveBeenCalledTimes(1);
  });
});
