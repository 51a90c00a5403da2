import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SESSION_KEYS, STORAGE_KEYS, WINDOW_EVENTS } from '../storage';
import { setAccountConfig } from './config';
import { checkCredentials } from './validation';

const KEY = 'tvl_pub_0123456789abcdefghijklmnopqrstuvwxyzAB';
const session = { accessToken: 'a', refreshToken: 'r', expiresAt: Date.now() + 3_600_000, email: 'op@example.org', organisationName: 'Hall' };

// The mode store starts its check on first use, so each case loads a fresh copy.
async function freshMode() {
  vi.resetModules();
  const config = await import('./config');
  config.setAccountConfig({ url: 'https://accounts.test', publicKey: KEY });
  return import('./accountMode');
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  setAccountConfig({ url: 'https://accounts.test', publicKey: KEY });
});
afterEach(() => vi.unstubAllGlobals());

describe('account mode at start', () => {
  it('with the service unreachable, a remembered session keeps the app signed in', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    const { accountStore } = await freshMode();
    accountStore.getSnapshot();
    await flush();
    await flush();
    expect(accountStore.getSnapshot()).toMatchObject({ mode: 'authenticated', checking: false });
    expect(localStorage.getItem(STORAGE_KEYS.accountSession)).not.toBeNull();
  });

  it('the guest flag keeps the window in guest mode without asking the service', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
    sessionStorage.setItem(SESSION_KEYS.guestSession, 'true');
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    const { accountStore } = await freshMode();
    expect(accountStore.getSnapshot()).toMatchObject({ mode: 'guest' });
    expect(accountStore.getSnapshot().session?.email).toBe('op@example.org');
    await flush();
    expect(fetch).not.toHaveBeenCalled();
  });

  it('a session removed elsewhere leaves the cloud and turns the window to guest', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
    sessionStorage.setItem(SESSION_KEYS.activeCloudRoom, '{"id":"room"}');
    const { accountStore } = await freshMode();
    accountStore.getSnapshot();
    await flush();
    await flush();
    expect(accountStore.getSnapshot().mode).toBe('authenticated');
    const rooms: unknown[] = [];
    const onRoom = (event: Event) => rooms.push((event as CustomEvent).detail);
    window.addEventListener(WINDOW_EVENTS.roomChanged, onRoom);
    localStorage.removeItem(STORAGE_KEYS.accountSession);
    window.dispatchEvent(new Event(WINDOW_EVENTS.accountChanged));
    window.removeEventListener(WINDOW_EVENTS.roomChanged, onRoom);
    expect(accountStore.getSnapshot()).toMatchObject({ mode: 'guest', session: null });
    expect(sessionStorage.getItem(SESSION_KEYS.activeCloudRoom)).toBeNull();
    // (Stores loaded by earlier cases listen too: every one announces no room.)
    expect(rooms.length).toBeGreaterThan(0);
    expect(rooms.every((room) => room === null)).toBe(true);
  });

  it('"Use local tools only" keeps the account remembered; sign out forgets it', async () => {
    localStorage.setItem(STORAGE_KEYS.accountSession, JSON.stringify(session));
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
    const mode = await freshMode();
    mode.accountStore.getSnapshot();
    await flush();
    mode.continueWithoutAccount();
    expect(mode.accountStore.getSnapshot()).toMatchObject({ mode: 'guest' });
    expect(mode.accountStore.getSnapshot().session).not.toBeNull();
    expect(sessionStorage.getItem(SESSION_KEYS.guestSession)).toBe('true');
    mode.signOutToGuest();
    expect(mode.accountStore.getSnapshot()).toMatchObject({ mode: 'guest', session: null });
    expect(localStorage.getItem(STORAGE_KEYS.accountSession)).toBeNull();
  });
});

describe('sign-in dialog checks', () => {
  it.each([
    ['  Op@Example.ORG ', 'password1', false, false, null],
    ['op@example', 'password1', false, false, 'Enter a valid email address.'],
    ['op @example.org', 'password1', false, false, 'Enter a valid email address.'],
    ['op@@example.org', 'password1', false, false, 'Enter a valid email address.'],
    ['op@example.org', 'seven77', false, false, 'Use at least 8 characters for your password.'],
    ['op@example.org', 'password1', true, false, 'Accept the Terms and Privacy Notice to continue.'],
    ['op@example.org', 'password1', true, true, null],
  ])('%j / %j (sign-up %s, consent %s) → %s', (email, password, signingUp, consented, error) => {
    const check = checkCredentials(email, password, signingUp, consented);
    expect(check.error).toBe(error);
    if (!error) expect(check.email).toBe('op@example.org');
  });
});
