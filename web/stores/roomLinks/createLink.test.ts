import { beforeEach, describe, expect, it, vi } from 'vitest';
import { leaveCloud } from '../account/leaveCloud';
import type { AccountSession } from '../account/sessionRecord';
import { WINDOW_EVENTS } from '../storage';
import { createRoomLinkWith, LINK_CREATION_FAILED, type CreateLinkDeps } from './createLink';
import { getRoomLinks, resetRoomLinksStoreForTests, setRoomLink } from './linkStore';
import { relayRoom } from './testLinks';

const SESSION: AccountSession = {
  accessToken: 'access-token-1',
  refreshToken: 'refresh-token-1',
  expiresAt: Date.now() + 3_600_000,
  email: 'operator@example.org',
  organisationName: 'Main hall',
  organisationId: 'org-1',
  role: 'operator',
};

function deps(patch: Partial<CreateLinkDeps> = {}) {
  const calls = { signIn: 0, relay: [] as Record<string, unknown>[], stored: [] as string[] };
  const d: CreateLinkDeps = {
    signedIn: () => true,
    validSession: async () => SESSION,
    openSignIn: () => {
      calls.signIn += 1;
    },
    createRelayRoom: async (args) => {
      calls.relay.push(args);
      return relayRoom();
    },
    setLink: (id) => calls.stored.push(id),
    relayUrl: () => 'https://relay.example.org',
    ...patch,
  };
  return { d, calls };
}

describe('creating a link', () => {
  it('asks the relay for a display room with the account\'s token and organisation, then keeps it', async () => {
    const { d, calls } = deps();
    await expect(createRoomLinkWith('room-a', d)).resolves.toBe('created');
    expect(calls.relay).toEqual([{ relayUrl: 'https://relay.example.org', creationKey: 'access-token-1', organisationId: 'org-1', feature: 'internet-display' }]);
    expect(calls.stored).toEqual(['room-a']);
  });

  it.each([
    ['when signed out', { signedIn: () => false }],
    ['when the session is no longer valid', { validSession: async () => null }],
  ])('opens the sign-in dialog %s and asks the relay nothing', async (_, patch) => {
    const { d, calls } = deps(patch);
    await expect(createRoomLinkWith('room-a', d)).resolves.toBe('sign-in');
    expect(calls.signIn).toBe(1);
    expect(calls.relay).toEqual([]);
  });

  it.each([
    ['the relay refusal', { createRelayRoom: () => Promise.reject('Your organisation role cannot create an internet room. Ask an owner or admin for operator access.') }, 'Your organisation role cannot create an internet room. Ask an owner or admin for operator access.'],
    ['an unreachable account service', { validSession: () => Promise.reject(new Error('Account service temporarily unavailable.')) }, 'Account service temporarily unavailable.'],
    ['an answer that is no relay room', { createRelayRoom: async () => ({ ...relayRoom(), transport: 'local' }) }, LINK_CREATION_FAILED],
    ['a broken answer', { createRelayRoom: async () => ({ roomId: 'x' }) }, LINK_CREATION_FAILED],
  ])('shows %s and keeps no link', async (_, patch, sentence) => {
    const { d, calls } = deps(patch);
    await expect(createRoomLinkWith('room-a', d)).rejects.toBe(sentence);
    expect(calls.stored).toEqual([]);
  });
});

describe('leaving the cloud', () => {
  beforeEach(() => {
    sessionStorage.clear();
    resetRoomLinksStoreForTests();
  });

  it('ends every link, each announced before it goes, and clears the saved list', () => {
    setRoomLink('room-a', relayRoom('e2e-room-1'));
    setRoomLink('room-b', relayRoom('e2e-room-2'));
    const ended: Array<[string, number]> = [];
    const listener = vi.fn((event: Event) => ended.push([(event as CustomEvent).detail, getRoomLinks().length]));
    window.addEventListener(WINDOW_EVENTS.roomDisplayEnd, listener);
    leaveCloud();
    window.removeEventListener(WINDOW_EVENTS.roomDisplayEnd, listener);
    expect(ended).toEqual([
      ['room-a', 2],
      ['room-b', 1],
    ]);
    expect(getRoomLinks()).toEqual([]);
    expect(sessionStorage.getItem('tavrelin.room-display-links.v1')).toBeNull();
  });
});
