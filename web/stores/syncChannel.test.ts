import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  broadcastTransport,
  createSyncChannel,
  isSyncMessage,
  localStorageTransport,
  windowPeersTransport,
  type SyncMessage,
} from './syncChannel';

const CHANNEL = 'tavrelin-test';
const KEY = 'tavrelin.test.v1';
const state = (payload: unknown): SyncMessage => ({ __tavrelin: true, kind: 'state', channel: CHANNEL, payload });
const request: SyncMessage = { __tavrelin: true, kind: 'request', channel: CHANNEL };

function fakeWindow(): Window & { posted: Array<[unknown, string]> } {
  const posted: Array<[unknown, string]> = [];
  return { posted, closed: false, postMessage: (m: unknown, o: string) => posted.push([m, o]) } as unknown as Window & { posted: Array<[unknown, string]> };
}

function deliverMessage(data: unknown, source: Window, origin = window.location.origin) {
  window.dispatchEvent(new MessageEvent('message', { data, source, origin }));
}

function storageEvent(key: string, newValue: string | null) {
  window.dispatchEvent(new StorageEvent('storage', { key, newValue }));
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('message acceptance', () => {
  it.each<[string, unknown, boolean]>([
    ['a state', state({ a: 1 }), true],
    ['a request', request, true],
    ['another channel', { ...request, channel: 'tavrelin-other' }, false],
    ['no marker', { kind: 'state', channel: CHANNEL, payload: 1 }, false],
    ['a marker that is not exactly true', { __tavrelin: 'true', kind: 'state', channel: CHANNEL }, false],
    ['an unknown kind', { __tavrelin: true, kind: 'ping', channel: CHANNEL }, false],
    ['not an object', 'state', false],
    ['null', null, false],
  ])('%s counts: %s', (_, message, counts) => {
    expect(isSyncMessage(message, CHANNEL)).toBe(counts);
  });
});

describe('broadcast-channel transport', () => {
  it('delivers valid messages from another instance and ignores the rest', async () => {
    const a = broadcastTransport(CHANNEL);
    const b = broadcastTransport(CHANNEL);
    const received: SyncMessage[] = [];
    a.start(() => {});
    b.start((m) => received.push(m));
    const raw = new BroadcastChannel(CHANNEL);
    raw.postMessage({ kind: 'state', channel: CHANNEL, payload: 'no marker' });
    a.send(state({ n: 1 }));
    await vi.waitFor(() => expect(received).toEqual([state({ n: 1 })]));
    raw.close();
    b.stop();
    a.send(state({ n: 2 }));
    await new Promise((r) => setTimeout(r, 20));
    expect(received).toHaveLength(1);
    a.stop();
  });
});

describe('local-storage transport', () => {
  it('turns a change of the mirror key into a state and ignores removals, other keys and bad JSON', () => {
    const t = localStorageTransport(CHANNEL, KEY);
    const received: SyncMessage[] = [];
    t.start((m) => received.push(m));
    storageEvent(KEY, '{"revision":2}');
    storageEvent(KEY, null);
    storageEvent(KEY, '');
    storageEvent(KEY, '{broken');
    storageEvent('tavrelin.other.v1', '{"revision":3}');
    expect(received).toEqual([state({ revision: 2 })]);
    t.stop();
    storageEvent(KEY, '{"revision":4}');
    expect(received).toHaveLength(1);
  });

  it('writes only states to the mirror key and survives a refused write', () => {
    const t = localStorageTransport(CHANNEL, KEY);
    t.send(request);
    expect(localStorage.getItem(KEY)).toBeNull();
    t.send(state({ revision: 1 }));
    expect(localStorage.getItem(KEY)).toBe('{"revision":1}');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => t.send(state({ revision: 2 }))).not.toThrow();
    expect(localStorage.getItem(KEY)).toBe('{"revision":1}');
  });
});

describe('window-peers transport', () => {
  it('hears only known same-origin peers, learns senders, and drops closed peers', () => {
    const t = windowPeersTransport(CHANNEL);
    const received: SyncMessage[] = [];
    t.start((m) => received.push(m));
    const peer = fakeWindow();
    const stranger = fakeWindow();

    deliverMessage(state(1), stranger);
    expect(received).toEqual([]);

    t.addPeer(peer);
    expect(peer.posted).toEqual([[request, window.location.origin]]);

    deliverMessage(state(2), peer, 'https://evil.example');
    deliverMessage({ kind: 'state', channel: CHANNEL, payload: 3 }, peer);
    deliverMessage(state(4), window);
    deliverMessage(state(5), peer);
    expect(received).toEqual([state(5)]);

    t.send(state(6));
    expect(peer.posted.at(-1)).toEqual([state(6), window.location.origin]);

    (peer as unknown as { closed: boolean }).closed = true;
    t.send(state(7));
    (peer as unknown as { closed: boolean }).closed = false;
    t.send(state(8));
    expect(peer.posted.map(([m]) => (m as SyncMessage).payload)).toEqual([undefined, 6]);
    t.stop();
  });

  it('ignores a failing post', () => {
    const t = windowPeersTransport(CHANNEL);
    t.start(() => {});
    const broken = { closed: false, postMessage: () => { throw new Error('detached'); } } as unknown as Window;
    expect(() => t.addPeer(broken)).not.toThrow();
    expect(() => t.send(state(1))).not.toThrow();
    t.stop();
  });

  it('does not send a request to a peer added before start', () => {
    const t = windowPeersTransport(CHANNEL);
    const peer = fakeWindow();
    t.addPeer(peer);
    expect(peer.posted).toEqual([]);
  });
});

describe('sync channel', () => {
  it('sends a request on start and answers requests only through the provider', () => {
    const channel = createSyncChannel<{ revision: number }>(CHANNEL, KEY);
    const peer = fakeWindow();
    channel.start();
    channel.addWindowPeer(peer);
    peer.posted.length = 0;

    let current: { revision: number } | null = null;
    channel.onRequest(() => current);
    deliverMessage(request, peer);
    expect(peer.posted).toEqual([]);
    expect(localStorage.getItem(KEY)).toBeNull();

    current = { revision: 3 };
    deliverMessage(request, peer);
    expect(peer.posted).toEqual([[state({ revision: 3 }), window.location.origin]]);
    // An answer never rewrites the stored copy: only the window that made a change writes it.
    expect(localStorage.getItem(KEY)).toBeNull();
    channel.stop();
  });

  it('gives every received state to the listener, and publish reaches every transport', () => {
    const channel = createSyncChannel<{ n: number }>(CHANNEL, KEY);
    const peer = fakeWindow();
    const states: number[] = [];
    channel.onState((s) => states.push(s.n));
    channel.start();
    channel.addWindowPeer(peer);
    storageEvent(KEY, '{"n":7}');
    deliverMessage(state({ n: 8 }), peer);
    expect(states).toEqual([7, 8]);
    channel.publish({ n: 9 });
    expect(localStorage.getItem(KEY)).toBe('{"n":9}');
    expect(peer.posted.at(-1)).toEqual([state({ n: 9 }), window.location.origin]);
    channel.stop();
  });

  it('keeps working when the state listener throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const channel = createSyncChannel<number>(CHANNEL, KEY);
    channel.onState(() => {
      throw new Error('bad state');
    });
    channel.start();
    expect(() => storageEvent(KEY, '{"revision":1}')).not.toThrow();
    channel.stop();
  });

  const NOW = 1_800_000_000_000;
  it.each<[string, unknown, boolean]>([
    ['a plausible record', { revision: 2, updatedAt: NOW - 5 }, true],
    ['a record dated a minute ahead', { revision: 2, updatedAt: NOW + 60_000 }, true],
    ['a record dated more than a minute ahead', { revision: 2, updatedAt: NOW + 60_001 }, false],
    ['a negative change time', { revision: 2, updatedAt: -1 }, false],
    ['a negative revision', { revision: -3, updatedAt: NOW }, false],
    ['an infinite revision', { revision: Infinity, updatedAt: NOW }, false],
    ['NaN deep inside', { revision: 2, updatedAt: NOW, outputs: [{ identifyUntil: NaN }] }, false],
    ['a record written before the data was cleared', { revision: 9, updatedAt: NOW - 2_000 }, false],
    ['not a record', 5, false],
  ])('hands on %s: %s', (_, payload, delivered) => {
    const channel = createSyncChannel<unknown>(CHANNEL, KEY, { now: () => NOW, clearedAt: () => NOW - 1_000 });
    const peer = fakeWindow();
    const states: unknown[] = [];
    channel.onState((s) => states.push(s));
    channel.start();
    channel.addWindowPeer(peer);
    deliverMessage(state(payload), peer);
    expect(states.length).toBe(delivered ? 1 : 0);
    channel.stop();
  });

  it('never writes a published state over a newer stored copy', () => {
    const storedIsNewer = (raw: string, outgoing: { revision: number }) => (JSON.parse(raw) as { revision: number }).revision > outgoing.revision;
    const channel = createSyncChannel<{ revision: number }>(CHANNEL, KEY, { storedIsNewer });
    const peer = fakeWindow();
    channel.start();
    channel.addWindowPeer(peer);
    localStorage.setItem(KEY, '{"revision":6}');
    channel.publish({ revision: 4 });
    expect(localStorage.getItem(KEY)).toBe('{"revision":6}');
    expect(peer.posted.at(-1)).toEqual([state({ revision: 4 }), window.location.origin]);
    channel.publish({ revision: 7 });
    expect(localStorage.getItem(KEY)).toBe('{"revision":7}');
    channel.stop();
  });
});
