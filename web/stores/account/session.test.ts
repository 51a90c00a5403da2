import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS, WINDOW_EVENTS } from '../storage';
import { answerErrorText, REQUEST_TIMEOUT_MS } from './accountApi';
import { isAccountConfigured, normaliseConfig, setAccountConfig } from './config';
import {
  getValidSession,
  renameOrganisation,
  resolveOrganisation,
  sessionGeneration,
  signIn,
  signOut,
  signUp,
  switchOrganisation,
  UNAVAILABLE,
} from './session';
import { parseSession, readStoredSession, type AccountSession } from './sessionRecord';

const BASE = 'https://accounts.test';
const KEY = 'tvl_pub_0123456789abcdefghijklmnopqrstuvwxyzAB';
const NOW = Date.UTC(2026, 11, 15, 12, 0, 0);

type Handler = (url: URL, init: RequestInit) => Response | Promise<Response>;
const json = (status: number, body: unknown) =>
  new Response(body === undefined ? '' : JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

let routes: Record<string, Handler>;
let calls: { path: string; init: RequestInit }[];

function route(path: string, handler: Handler | [number, unknown]) {
  routes[path] = Array.isArray(handler) ? () => json(handler[0], handler[1]) : handler;
}

function stored(patch: Partial<AccountSession> = {}): AccountSession {
  const session: AccountSession = {
    accessToken: 'access-1',
    refreshToken: 'refresh-1',
    expiresAt: NOW + 3_600_000,
    email: 'op@example.org',
    organisationName: 'Main hall',
    ...patch,
  };
  localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
  return session;
}

const user = { id: 'user-1', email: 'op@example.org', user_metadata: { organisation_name: 'Main hall' } };
const orgRow = (id: string, name: string, role = 'owner') => ({ organisation_id: id, organisation_name: name, role });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  localStorage.clear();
  sessionStorage.clear();
  setAccountConfig({ url: `${BASE}/`, publicKey: KEY, siteUrl: 'https://tavrelin.test' });
  routes = {};
  calls = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      calls.push({ path: url.pathname + url.search, init });
      const handler = routes[url.pathname];
      if (!handler) return json(404, { message: 'missing' });
      return handler(url, init);
    }),
  );
  route('/auth/v1/user', [200, user]);
  route('/rest/v1/rpc/list_my_organisations', [200, [orgRow('org-a', 'Main hall')]]);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const pathsCalled = () => calls.map((c) => c.path.split('?')[0]);

describe('configuration', () => {
  it.each([
    ['https address and key', { url: 'https://a.test///', publicKey: KEY }, true],
    ['plain http is never configured', { url: 'http://a.test', publicKey: KEY }, false],
    ['short key', { url: 'https://a.test', publicKey: 'short-key' }, false],
    ['nothing', {}, false],
  ])('%s', (_name, config, expected) => {
    expect(isAccountConfigured(normaliseConfig(config))).toBe(expected);
  });

  it('drops the trailing slash and sends the public key on every request', async () => {
    stored();
    await getValidSession();
    expect(calls[0].path).toBe('/auth/v1/user');
    const headers = calls[0].init.headers as Record<string, string>;
    expect(headers.apikey).toBe(KEY);
    expect(headers.Authorization).toBe('Bearer access-1');
  });
});

describe('stored session', () => {
  it.each([
    ['missing email', { accessToken: 'a', refreshToken: 'r' }],
    ['missing refresh token', { accessToken: 'a', email: 'e@x.io' }],
    ['not an object', ['a']],
  ])('%s reads as no session', (_name, value) => {
    expect(parseSession(JSON.stringify(value))).toBeNull();
  });

  it('an unparsable value reads as no session', () => {
    expect(parseSession('{nope')).toBeNull();
  });

  it('an unknown role is dropped, the rest kept', () => {
    expect(parseSession(JSON.stringify({ accessToken: 'a', refreshToken: 'r', email: 'e@x.io', role: 'god' }))?.role).toBeUndefined();
  });
});

describe('error text of a failed answer', () => {
  it.each([
    [{ error_description: 'x' }, 'x'],
    [{ msg: '', message: 'second', error: 'third' }, 'second'],
    [{ error: 'only error' }, 'only error'],
    [null, 'Fallback.'],
    [{ msg: '   ' }, 'Fallback.'],
  ])('%j gives %s', (body, expected) => {
    expect(answerErrorText(body, 'Fallback.')).toBe(expected);
  });
});

describe('getValidSession refresh timing', () => {
  beforeEach(() => {
    route('/auth/v1/token', [200, { access_token: 'access-2', refresh_token: 'refresh-2', expires_in: 7200 }]);
  });

  it('refreshes a token that expires in 59 seconds before using it', async () => {
    stored({ expiresAt: NOW + 59_000 });
    const session = await getValidSession();
    expect(pathsCalled()[0]).toBe('/auth/v1/token');
    expect(calls[0].path).toContain('grant_type=refresh_token');
    expect(JSON.parse(String(calls[0].init.body))).toEqual({ refresh_token: 'refresh-1' });
    expect(session?.accessToken).toBe('access-2');
    expect(session?.expiresAt).toBe(NOW + 7_200_000);
    expect(readStoredSession()?.refreshToken).toBe('refresh-2');
    // The user read already uses the new token.
    expect((calls[1].init.headers as Record<string, string>).Authorization).toBe('Bearer access-2');
  });

  it('does not refresh a token that expires in 61 seconds', async () => {
    stored({ expiresAt: NOW + 61_000 });
    const session = await getValidSession();
    expect(pathsCalled()).not.toContain('/auth/v1/token');
    expect(session?.accessToken).toBe('access-1');
  });

  it('assumes one hour when the refresh answer has no expiry', async () => {
    route('/auth/v1/token', [200, { access_token: 'access-2', refresh_token: 'refresh-2' }]);
    stored({ expiresAt: NOW });
    expect((await getValidSession())?.expiresAt).toBe(NOW + 3_600_000);
  });

  it.each([429, 500, 503])('a refresh answered %i keeps the session and reports the service unavailable', async (status) => {
    route('/auth/v1/token', [status, { message: 'busy' }]);
    stored({ expiresAt: NOW + 1_000 });
    await expect(getValidSession()).rejects.toThrow(UNAVAILABLE);
    expect(readStoredSession()?.refreshToken).toBe('refresh-1');
  });

  it('an unreachable service keeps the session too', async () => {
    route('/auth/v1/token', () => {
      throw new TypeError('Failed to fetch');
    });
    stored({ expiresAt: NOW + 1_000 });
    await expect(getValidSession()).rejects.toThrow(UNAVAILABLE);
    expect(readStoredSession()).not.toBeNull();
  });

  it('a refused refresh signs out and announces it', async () => {
    route('/auth/v1/token', [400, { error: 'invalid_grant' }]);
    stored({ expiresAt: NOW + 1_000 });
    const changed = vi.fn();
    window.addEventListener(WINDOW_EVENTS.accountChanged, changed);
    expect(await getValidSession()).toBeNull();
    window.removeEventListener(WINDOW_EVENTS.accountChanged, changed);
    expect(readStoredSession()).toBeNull();
    expect(changed).toHaveBeenCalledTimes(1);
  });

  it('a refused refresh uses the pair another window stored meanwhile instead of signing out', async () => {
    route('/auth/v1/token', () => {
      stored({ accessToken: 'other-window', refreshToken: 'refresh-other', expiresAt: NOW + 3_600_000 });
      return json(400, { error: 'invalid_grant' });
    });
    stored({ expiresAt: NOW + 1_000 });
    const session = await getValidSession();
    expect(session?.accessToken).toBe('other-window');
    expect(readStoredSession()?.refreshToken).toBe('refresh-other');
  });

  it('a refresh answer without both tokens ends the session', async () => {
    route('/auth/v1/token', [200, { access_token: 'only-access' }]);
    stored({ expiresAt: NOW + 1_000 });
    expect(await getValidSession()).toBeNull();
    expect(readStoredSession()).toBeNull();
  });

  it('a slow service is given up after the time limit and the session stays', async () => {
    route('/auth/v1/user', (_url, init) => new Promise((_resolve, reject) => {
      init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    }));
    stored();
    const result = getValidSession();
    const outcome = expect(result).rejects.toThrow(UNAVAILABLE);
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS);
    await outcome;
    expect(readStoredSession()).not.toBeNull();
  });
});

describe('getValidSession user check', () => {
  it.each([401, 403])('a user read answered %i signs out', async (status) => {
    route('/auth/v1/user', [status, { msg: 'bad token' }]);
    stored();
    expect(await getValidSession()).toBeNull();
    expect(readStoredSession()).toBeNull();
  });

  it('any other failed user read keeps the session and reports the service unavailable', async () => {
    route('/auth/v1/user', [502, null]);
    stored();
    await expect(getValidSession()).rejects.toThrow(UNAVAILABLE);
    expect(readStoredSession()).not.toBeNull();
  });

  it('without configuration there is no session and no request', async () => {
    setAccountConfig({ url: 'http://insecure.test', publicKey: KEY });
    stored();
    expect(await getValidSession()).toBeNull();
    expect(calls).toHaveLength(0);
  });
});

describe('single flight and the session generation', () => {
  it('concurrent callers share one check', async () => {
    stored();
    const [a, b, c] = await Promise.all([getValidSession(), getValidSession(), getValidSession()]);
    expect(a).toBe(b);
    expect(b).toBe(c);
    expect(pathsCalled().filter((p) => p === '/auth/v1/user')).toHaveLength(1);
    // A later call starts a new check.
    await getValidSession();
    expect(pathsCalled().filter((p) => p === '/auth/v1/user')).toHaveLength(2);
  });

  it('a sign-out during a refresh: the refreshed tokens are not stored', async () => {
    let answer!: (r: Response) => void;
    route('/auth/v1/token', () => new Promise<Response>((resolve) => (answer = resolve)));
    stored({ expiresAt: NOW + 1_000 });
    const pending = getValidSession();
    await vi.advanceTimersByTimeAsync(0);
    signOut();
    answer(json(200, { access_token: 'late', refresh_token: 'late-refresh', expires_in: 3600 }));
    expect(await pending).toBeNull();
    expect(readStoredSession()).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.accountSession)).toBeNull();
  });

  it('a sign-out during the user check: its result is not stored', async () => {
    let answer!: (r: Response) => void;
    route('/auth/v1/user', () => new Promise<Response>((resolve) => (answer = resolve)));
    stored();
    const pending = getValidSession();
    await vi.advanceTimersByTimeAsync(0);
    signOut();
    answer(json(200, user));
    expect(await pending).toBeNull();
    expect(readStoredSession()).toBeNull();
  });

  it('a switch during a check keeps the switched organisation', async () => {
    let answer!: (r: Response) => void;
    route('/auth/v1/user', () => new Promise<Response>((resolve) => (answer = resolve)));
    stored({ organisationId: 'org-a', role: 'owner' });
    const pending = getValidSession();
    await vi.advanceTimersByTimeAsync(0);
    switchOrganisation({ organisationId: 'org-b', organisationName: 'Youth', role: 'viewer' });
    answer(json(200, user));
    expect(await pending).toBeNull();
    expect(readStoredSession()?.organisationId).toBe('org-b');
  });

  it('sign-in, sign-out and switch each raise the generation', async () => {
    route('/auth/v1/token', [400, { error_description: 'Invalid login credentials' }]);
    stored();
    const start = sessionGeneration();
    await signIn('a@b.co', 'password1').catch(() => undefined);
    switchOrganisation({ organisationId: 'o', organisationName: 'O', role: 'owner' });
    signOut();
    expect(sessionGeneration()).toBe(start + 3);
  });
});

describe('resolveOrganisation fallbacks', () => {
  const session = (patch: Partial<AccountSession> = {}): AccountSession => ({
    accessToken: 'access-1',
    refreshToken: 'refresh-1',
    expiresAt: NOW + 3_600_000,
    email: 'op@example.org',
    organisationName: 'Session name',
    ...patch,
  });
  const u = { id: 'user-1', metadata: { organisation_name: ' Meta name ' } };

  it('without a user id the session is answered unchanged', async () => {
    const s = session();
    expect(await resolveOrganisation(s, { id: '', metadata: {} })).toBe(s);
    expect(calls).toHaveLength(0);
  });

  it('1: the listed organisation matching the session wins over the first row', async () => {
    route('/rest/v1/rpc/list_my_organisations', [200, [orgRow('org-a', 'First'), orgRow('org-b', 'Second', 'planner')]]);
    expect(await resolveOrganisation(session({ organisationId: 'org-b' }), u)).toMatchObject({
      userId: 'user-1',
      organisationId: 'org-b',
      organisationName: 'Second',
      role: 'planner',
    });
    expect(await resolveOrganisation(session({ organisationId: 'gone' }), u)).toMatchObject({ organisationId: 'org-a' });
  });

  it('2: an empty or failed list falls back to ensuring an organisation with the metadata name', async () => {
    route('/rest/v1/rpc/list_my_organisations', [500, { message: 'down' }]);
    route('/rest/v1/rpc/ensure_my_organisation', [200, [{ organisation_id: 'org-new', organisation_name: '  ', role: 'owner' }]]);
    const resolved = await resolveOrganisation(session(), u);
    expect(resolved).toMatchObject({ userId: 'user-1', organisationId: 'org-new', role: 'owner', organisationName: 'Session name' });
    const ensureCall = calls.find((c) => c.path.endsWith('ensure_my_organisation'));
    expect(JSON.parse(String(ensureCall?.init.body))).toEqual({ requested_name: 'Meta name' });
  });

  it('3: then the membership row, with the nested organisation name in either shape', async () => {
    route('/rest/v1/rpc/list_my_organisations', [200, []]);
    route('/rest/v1/rpc/ensure_my_organisation', [403, { message: 'no' }]);
    for (const organisations of [{ name: ' Nested ' }, [{ name: ' Nested ' }]]) {
      route('/rest/v1/organisation_members', [200, [{ organisation_id: 'org-m', role: 'viewer', organisations }]]);
      expect(await resolveOrganisation(session(), { id: 'user-1', metadata: {} })).toMatchObject({
        organisationId: 'org-m',
        role: 'viewer',
        organisationName: 'Nested',
      });
    }
    const memberCall = calls.find((c) => c.path.startsWith('/rest/v1/organisation_members'));
    const query = new URL(`${BASE}${memberCall?.path}`).searchParams;
    expect(query.get('select')).toBe('organisation_id,role,organisations(name)');
    expect(query.get('user_id')).toBe('eq.user-1');
    expect(query.get('limit')).toBe('1');
    const ensureCall = calls.find((c) => c.path.endsWith('ensure_my_organisation'));
    expect(JSON.parse(String(ensureCall?.init.body))).toEqual({ requested_name: 'Session name' });
  });

  it('when every lookup fails the session keeps its user id and loses its organisation', async () => {
    route('/rest/v1/rpc/list_my_organisations', [500, null]);
    route('/rest/v1/rpc/ensure_my_organisation', [500, null]);
    route('/rest/v1/organisation_members', [200, [{ organisation_id: 'org-m' }]]);
    const resolved = await resolveOrganisation(session({ organisationId: 'old', role: 'owner' }), u);
    expect(resolved.userId).toBe('user-1');
    expect(resolved.organisationId).toBeUndefined();
    expect(resolved.role).toBeUndefined();
    expect(resolved.organisationName).toBe('Session name');
  });
});

describe('sign-in and sign-up', () => {
  const tokens = { access_token: 'a1', refresh_token: 'r1', expires_in: 1800, user };

  it('signs in, resolves the organisation and stores the session', async () => {
    route('/auth/v1/token', [200, tokens]);
    const session = await signIn('op@example.org', 'password1');
    expect(session).toMatchObject({ accessToken: 'a1', expiresAt: NOW + 1_800_000, organisationId: 'org-a', role: 'owner', userId: 'user-1' });
    expect(readStoredSession()).toEqual(session);
  });

  it('a sign-in failure carries the service text or the fallback', async () => {
    route('/auth/v1/token', [400, { error_description: 'Invalid login credentials' }]);
    await expect(signIn('op@example.org', 'password1')).rejects.toThrow('Invalid login credentials');
    route('/auth/v1/token', [400, null]);
    await expect(signIn('op@example.org', 'password1')).rejects.toThrow('Sign in failed.');
    expect(readStoredSession()).toBeNull();
  });

  it('an answer without tokens asks for confirmation', async () => {
    route('/auth/v1/token', [200, { user }]);
    await expect(signIn('op@example.org', 'password1')).rejects.toThrow('Check your email to confirm the account, then sign in.');
  });

  it('sign-up sends the agreement versions and intent, and signs in with tokens', async () => {
    route('/auth/v1/signup', [200, tokens]);
    const result = await signUp({ email: 'op@example.org', password: 'password1', timeZone: 'Europe/London' });
    expect(result.confirmationRequired).toBe(false);
    expect(result.session?.accessToken).toBe('a1');
    const body = JSON.parse(String(calls[0].init.body));
    expect(body.data).toEqual({
      account_intent: 'create_organisation',
      organisation_name: 'My workspace',
      time_zone: 'Europe/London',
      terms_version: 'pilot-2026-09-22',
      privacy_version: 'pilot-2026-09-22',
      consented_at: new Date(NOW).toISOString(),
    });
  });

  it('sign-up with an invited organisation asks to join it; without tokens it needs confirmation', async () => {
    route('/auth/v1/signup', [200, { id: 'user-1', email: 'op@example.org' }]);
    const result = await signUp({ email: 'op@example.org', password: 'password1', invitedOrganisationName: ' Choir ' });
    expect(result).toEqual({ session: null, confirmationRequired: true });
    const data = JSON.parse(String(calls[0].init.body)).data;
    expect(data.account_intent).toBe('join_organisation');
    expect(data.invited_organisation_name).toBe('Choir');
  });

  it('unconfigured sign-up, sign-in and failure texts', async () => {
    route('/auth/v1/signup', [422, {}]);
    await expect(signUp({ email: 'a@b.co', password: 'password1' })).rejects.toThrow('Account creation failed.');
    setAccountConfig({ url: '', publicKey: '' });
    await expect(signUp({ email: 'a@b.co', password: 'password1' })).rejects.toThrow('Account registration is not configured yet.');
    await expect(signIn('a@b.co', 'password1')).rejects.toThrow('Sign in is not configured yet.');
  });
});

describe('renaming the workspace', () => {
  beforeEach(() => {
    route('/rest/v1/organisations', (url, init) => {
      const id = url.searchParams.get('id')?.replace(/^eq\./, '');
      return json(200, [{ id, name: JSON.parse(String(init.body)).name }]);
    });
  });

  it('renames, stores the new name and announces the change', async () => {
    stored({ organisationId: 'org-a', role: 'owner' });
    const changed = vi.fn();
    window.addEventListener(WINDOW_EVENTS.accountChanged, changed);
    await renameOrganisation('  Main auditorium ');
    window.removeEventListener(WINDOW_EVENTS.accountChanged, changed);
    const patch = calls.find((c) => c.init.method === 'PATCH');
    expect(patch?.path).toBe('/rest/v1/organisations?id=eq.org-a');
    expect((patch?.init.headers as Record<string, string>).Prefer).toBe('return=representation');
    expect(JSON.parse(String(patch?.init.body))).toEqual({ name: 'Main auditorium' });
    expect(readStoredSession()?.organisationName).toBe('Main auditorium');
    expect(changed).toHaveBeenCalled();
  });

  it.each([
    ['a one-character name', 'A', 'Use between 2 and 120 characters.'],
    ['a 121-character name', 'x'.repeat(121), 'Use between 2 and 120 characters.'],
  ])('refuses %s locally', async (_name, value, message) => {
    stored({ organisationId: 'org-a', role: 'admin' });
    await expect(renameOrganisation(value)).rejects.toThrow(message);
    expect(calls.some((c) => c.init.method === 'PATCH')).toBe(false);
  });

  it('refuses a planner locally', async () => {
    route('/rest/v1/rpc/list_my_organisations', [200, [orgRow('org-a', 'Main hall', 'planner')]]);
    stored({ organisationId: 'org-a', role: 'planner' });
    await expect(renameOrganisation('New name')).rejects.toThrow('Only workspace owners and administrators can change its name.');
    expect(calls.some((c) => c.init.method === 'PATCH')).toBe(false);
  });

  it('an answer without the row means access changed', async () => {
    route('/rest/v1/organisations', [200, []]);
    stored({ organisationId: 'org-a', role: 'owner' });
    await expect(renameOrganisation('New name')).rejects.toThrow('Workspace access has changed. Refresh and try again.');
    expect(readStoredSession()?.organisationName).toBe('Main hall');
  });
});
