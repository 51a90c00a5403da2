import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDecisionRunner } from '../stores/collaboration/decisions';
import { createMediaInbox } from '../stores/collaboration/mediaInbox';
import type { RoomStatus } from '../stores/collaboration/currentRoom';
import { message, SESSION, timingRequest } from '../stores/collaboration/testFixtures';
import type { RoomDescriptor } from './protocol';
import { createRoomBridge } from './roomBridge';
import type { SnapshotMarks, SnapshotSourceReader } from './snapshotSources';
import { FakeSocket } from './testSocket';

const HOST = '22222222-2222-4222-8222-222222222222';
const ROOM: RoomDescriptor = {
  transport: 'local',
  sessionId: SESSION,
  port: 4000,
  localAddress: '192.168.1.20',
  mediaUrl: 'http://192.168.1.20:4000/join/m',
  protocolUrl: 'http://192.168.1.20:4000/join/p',
  pastorUrl: 'http://192.168.1.20:4000/join/e',
  observerUrl: 'http://192.168.1.20:4000/join/o',
  expiresInSeconds: 43_200,
  pin: '123456',
  mediaSocketUrl: 'ws://192.168.1.20:4000/ws/m',
};

function setup() {
  const sockets: FakeSocket[] = [];
  const statuses: RoomStatus[] = [];
  const marks: SnapshotMarks = { revision: 1, live: null, quiz: null };
  const listeners = new Set<() => void>();
  const adjustments: number[] = [];
  const inbox = createMediaInbox(() => undefined);
  const sources: SnapshotSourceReader = {
    marks: () => ({ ...marks }),
    build: ({ sessionId, recentMessages }) => ({ sessionId, revision: marks.revision, recentMessages }) as never,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const bridge = createRoomBridge({
    deviceId: HOST,
    isOwnDevice: (id) => id === HOST,
    createSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket;
    },
    now: () => Date.now(),
    inbox,
    sources,
    makeDecisions: (channel) =>
      createDecisionRunner({ inbox, ...channel, adjustTimer: (s) => adjustments.push(s) > 0, reorderUpcoming: () => true, record: () => undefined }),
    onStatus: (status) => statuses.push(status),
  });
  const change = (patch: Partial<SnapshotMarks>) => {
    Object.assign(marks, patch);
    listeners.forEach((listener) => listener());
  };
  const last = () => sockets[sockets.length - 1];
  return { bridge, sockets, statuses, inbox, adjustments, change, last };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
});
afterEach(() => vi.useRealTimers());

describe('room bridge connection', () => {
  it('retries after 1, 2, 4, 8, 10, 10 s and resets to 1 s after an open', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    const waits: number[] = [];
    for (let attempt = 0; attempt < 6; attempt += 1) {
      const before = env.sockets.length;
      env.last().fail();
      let waited = 0;
      while (env.sockets.length === before) {
        vi.advanceTimersByTime(100);
        waited += 100;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1_000, 2_000, 4_000, 8_000, 10_000, 10_000]);
    env.last().open();
    env.last().fail();
    vi.advanceTimersByTime(999);
    const count = env.sockets.length;
    vi.advanceTimersByTime(1);
    expect(env.sockets.length).toBe(count + 1);
  });

  it('reports "unavailable" only once the outage has lasted 75 s, and "connected" on the next open', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    env.last().open();
    expect(env.statuses).toEqual(['connected']);
    env.last().fail();
    // Fail every retry at once: many attempts, still short of 75 s.
    while (Date.now() - 1_700_000_000_000 < 74_000) {
      vi.advanceTimersByTime(1_000);
      if (env.last().readyState === 0) env.last().fail();
    }
    expect(env.statuses.slice(1).every((status) => status === 'reconnecting')).toBe(true);
    vi.advanceTimersByTime(11_000);
    env.last().fail();
    expect(env.statuses[env.statuses.length - 1]).toBe('unavailable');
    vi.advanceTimersByTime(10_000);
    env.last().open();
    expect(env.statuses[env.statuses.length - 1]).toBe('connected');
  });

  it('a socket that cannot be created counts as a failure and is retried', () => {
    let calls = 0;
    const env = setup();
    const bridge = createRoomBridge({
      deviceId: HOST,
      isOwnDevice: (id) => id === HOST,
      createSocket: () => {
        calls += 1;
        throw new Error('bad address');
      },
      now: () => Date.now(),
      inbox: env.inbox,
      sources: { marks: () => ({ revision: 0, live: null, quiz: null }), build: () => ({}) as never, subscribe: () => () => undefined },
      makeDecisions: (channel) => createDecisionRunner({ inbox: env.inbox, ...channel, adjustTimer: () => true, reorderUpcoming: () => true, record: () => undefined }),
      onStatus: () => undefined,
    });
    bridge.setRoom(ROOM);
    vi.advanceTimersByTime(3_000);
    expect(calls).toBe(3);
    expect(bridge.state.getSnapshot().status).toBe('reconnecting');
    bridge.setRoom(null);
    vi.advanceTimersByTime(60_000);
    expect(calls).toBe(3);
  });
});

describe('room bridge snapshots and frames', () => {
  it('sends a snapshot on open, every 2 s, and when the timer revision changes', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    const socket = env.last();
    socket.open();
    expect(socket.types()).toEqual(['snapshot']);
    expect(socket.sent[0]).toMatchObject({ senderDeviceId: HOST, sessionId: SESSION });
    env.change({ live: 5 });
    env.change({ live: 5 });
    expect(socket.types()).toEqual(['snapshot', 'snapshot']);
    vi.advanceTimersByTime(2_000);
    expect(socket.types()).toHaveLength(3);
    env.change({ revision: 2 });
    env.change({ quiz: 9 });
    expect(socket.types()).toHaveLength(5);
  });

  it('feeds requests and others\u2019 messages into the inbox, ignoring other rooms and its own echo', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    const socket = env.last();
    socket.open();
    socket.deliver({ type: 'timing-request', request: timingRequest('a') });
    socket.deliver({ type: 'timing-request', request: { ...timingRequest('b'), sessionId: 'other' } }, 'other-room-session');
    socket.deliver({ type: 'operational-message', message: message('mine', 'From the desk', { deviceId: HOST, displayName: 'Operator', role: 'media' }) });
    socket.deliver({ type: 'operational-message', message: message('theirs') });
    socket.onmessage?.({ data: '{not json' });
    socket.deliver({ type: 'request-snapshot' });
    const state = env.inbox.getSnapshot();
    expect(state.timingRequests.map((r) => r.id)).toEqual(['a']);
    expect(state.messages.map((m) => m.id)).toEqual(['theirs']);
    const last = socket.sent[socket.sent.length - 1].payload as { type: string; snapshot: { recentMessages: Array<{ id: string }> } };
    expect(last.type).toBe('snapshot');
    expect(last.snapshot.recentMessages.map((m) => m.id)).toEqual(['mine', 'theirs']);
  });

  it('carries out a decision only while open; the request waits otherwise', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    env.last().open();
    env.last().deliver({ type: 'timing-request', request: timingRequest('a', 300_000) });
    env.last().fail();
    env.bridge.decide('timing', 'a', 'approve');
    expect(env.adjustments).toEqual([]);
    expect(env.inbox.getSnapshot().timingRequests).toHaveLength(1);
    vi.advanceTimersByTime(1_000);
    env.last().open();
    env.bridge.decide('timing', 'a', 'approve');
    env.bridge.decide('timing', 'a', 'approve');
    expect(env.adjustments).toEqual([300]);
    expect(env.last().types()).toContain('timing-decision');
  });

  it('closes the socket and stops retrying when the room ends', () => {
    const env = setup();
    env.bridge.setRoom(ROOM);
    const socket = env.last();
    socket.open();
    env.bridge.setRoom(null);
    expect(socket.closed).toBe(true);
    vi.advanceTimersByTime(30_000);
    expect(env.sockets).toHaveLength(1);
    expect(socket.types()).toEqual(['snapshot']);
  });
});
