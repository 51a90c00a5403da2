import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_KEYS, STORAGE_KEYS } from '../storage';

const KEY = 'tvl_pub_0123456789abcdefghijklmnopqrstuvwxyzAB';
const planner = { accessToken: 'a', refreshToken: 'r', expiresAt: Date.now() + 3_600_000, email: 'p@example.org', organisationName: 'Choir', userId: 'u1', organisationId: 'org-a', role: 'planner' as const };
const shared = { syncOrganisationId: 'org-a' };

async function fresh() {
  vi.resetModules();
  (await import('./config')).setAccountConfig({ url: 'https://accounts.test', publicKey: KEY });
  const mode = await import('./accountMode');
  const access = await import('../programmes/programmeAccess');
  const live = await import('../live/liveAccess');
  return { ...mode, ...access, ...live };
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('the account decides what workspace programmes this window sees and changes', () => {
  it('hides them in guest mode, shows and opens them to the planner once signed in, and hides them again for local tools only', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(planner));
    sessionStorage.setItem(SESSION_KEYS.guestSession, 'true');
    const s = await fresh();
    s.accountStore.getSnapshot();
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared), s.mayLaunchProgramme(shared), s.workspaceForNewProgrammes()]).toEqual([false, false, false, null]);

    s.enterAccount(planner);
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared), s.mayLaunchProgramme(shared), s.workspaceForNewProgrammes()]).toEqual([true, true, true, 'org-a']);
    expect(s.isProgrammeVisible({ syncOrganisationId: 'org-b' })).toBe(false);

    s.continueWithoutAccount();
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared), s.mayLaunchProgramme(shared), s.workspaceForNewProgrammes()]).toEqual([false, false, false, null]);
    expect(s.isProgrammeVisible({})).toBe(true);
  });

  it('keeps a remembered account’s programmes in view while it is checked at start, and hides them when the check signs out', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(planner));
    let answer: (response: Response) => void = () => undefined;
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((resolve) => (answer = resolve))));
    const s = await fresh();
    s.accountStore.getSnapshot();
    expect(s.accountStore.getSnapshot().checking).toBe(true);
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared)]).toEqual([true, true]);
    answer(new Response('{}', { status: 401 }));
    await vi.waitFor(() => expect(s.accountStore.getSnapshot().checking).toBe(false));
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared)]).toEqual([false, false]);
    vi.unstubAllGlobals();
  });

  it.each([
    ['operator', [true, false, true, null]],
    ['viewer', [true, false, false, null]],
  ] as const)('gives an %s a read-only view', async (role, expected) => {
    const s = await fresh();
    s.enterAccount({ ...planner, role });
    expect([s.isProgrammeVisible(shared), s.isProgrammeEditable(shared), s.mayLaunchProgramme(shared), s.workspaceForNewProgrammes()]).toEqual(expected);
  });
});
