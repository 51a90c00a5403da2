import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeSocket } from '../../collaboration/testSocket';
import { createStore, type Store } from '../createStore';
import type { TimerRoom } from '../roomsModel';
import { WINDOW_EVENTS } from '../storage';
import { getRoomLinks, removeRoomLink, resetRoomLinksStoreForTests, roomLinksStore, setRoomLink, setRoomLinkConnection } from './linkStore';
import { createLinkPublisher, type LinkPublisher } from './publisher';
import { relayRoom } from './testLinks';

const NOW = 1_800_000_000_000;
const HOST = '22222222-2222-4222-8222-222222222222';

const room = (id: string, timer: Partial<TimerRoom['timer']> = {}): TimerRoom => ({
  id,
  name: `Hall ${id}`,
  createdAt: NOW - 10_000,
  timer: { durationSeconds: 600, storedRemaining: 600, endsAt: null, started: false, ...timer },
});

let publisher: LinkPublisher | null = null;

function setup(rooms: TimerRoom[]) {
  const roomsStore: Store<{ rooms: TimerRoom[] }> = createStore({ load: () => ({ rooms }) });
  const sockets: FakeSocket[] = [];
  publisher = createLinkPublisher({
    links: roomLinksStore,
    setConnection: setRoomLinkConnection,
    removeLink: removeRoomLink,
    rooms: roomsStore,
    openSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    },
    deviceId: () => HOST,
    events: window,
    endEventName: WINDOW_EVENTS.roomDisplayEnd,
  });
  const connection = (id: string) => getRoomLinks().find((l) => l.timerRoomId === id)?.connection;
  const snapshots = (socket: FakeSocket) => socket.sent.filter((f) => f.payload.type === 'snapshot').map((f) => (f.payload as { snapshot: any }).snapshot);
  return { sockets, roomsStore, connection, snapshots, last: () => sockets[sockets.length - 1] };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  sessionStorage.clear();
  resetRoomLinksStoreForTests();
});
afterEach(() => {
  publisher?.stop();
  publisher = null;
  vi.useRealTimers();
});

describe('publishing a link', () => {
  it('connects to the relay socket, sends the room on opening and then every second', () => {
    const t = setup([room('a', { endsAt: NOW + 90_000, storedRemaining: 600, started: true })]);
    setRoomLink('a', relayRoom());
    expect(t.sockets.map((s) => s.url)).toEqual([relayRoom().mediaSocketUrl]);
    expect(t.connection('a')).toBe('connecting');

    t.last().open();
    expect(t.connection('a')).toBe('connected');
    expect(t.last().sent).toHaveLength(1);
    const first = t.last().sent[0];
    expect(first).toMatchObject({ sessionId: 'e2e-room-1', senderDeviceId: HOST, sentAtMs: NOW });
    expect(t.snapshots(t.last())[0]).toEqual({
      sessionId: 'e2e-room-1',
      roomName: 'Hall a',
      hostNowMs: NOW,
      revision: Math.round(NOW - 10_000 + NOW / 1000),
      timer: {
        programmeId: null,
        programmeItemId: 'a',
        programmeItemTitle: 'Hall a',
        hostNowMs: NOW,
        startedAtMs: null,
        pausedAtMs: null,
        endsAtMs: NOW + 90_000,
        durationMs: 600_000,
        remainingMs: 90_000,
        adjustmentMs: 0,
        running: true,
        projectedFinishMs: NOW + 90_000,
        revision: NOW / 1000,
      },
      devices: [],
      pendingRequests: [],
      recentMessages: [],
    });

    vi.advanceTimersByTime(3000);
    const later = t.snapshots(t.last());
    expect(later).toHaveLength(4);
    expect(later[3].timer.remainingMs).toBe(87_000);
  });

  it.each([
    ['a paused room', { started: true, storedRemaining: 42.5 }, { pausedAtMs: NOW, running: false, endsAtMs: null, remainingMs: 42_500 }],
    ['a ready room', {}, { pausedAtMs: null, running: false, endsAtMs: null, remainingMs: 600_000 }],
    ['a room in overtime', { started: true, endsAt: NOW - 5000 }, { pausedAtMs: null, running: true, remainingMs: -5000 }],
  ])('describes %s', (_, timer, expected) => {
    const t = setup([room('a', timer)]);
    setRoomLink('a', relayRoom());
    t.last().open();
    expect(t.snapshots(t.last())[0].timer).toMatchObject(expected);
  });

  it('answers a viewer\'s request for the room at once, and ignores other rooms\' requests and other frames', () => {
    const t = setup([room('a')]);
    setRoomLink('a', relayRoom());
    const socket = t.last();
    socket.open();
    socket.deliver({ type: 'request-snapshot' }, 'e2e-room-1');
    expect(t.snapshots(socket)).toHaveLength(2);
    socket.deliver({ type: 'request-snapshot' }, 'another-room');
    socket.deliver({ type: 'heartbeat' }, 'e2e-room-1');
    socket.onmessage?.({ data: '{not json' });
    socket.onmessage?.({ data: JSON.stringify({ payload: { type: 'request-snapshot' }, sessionId: 'e2e-room-1' }) });
    expect(t.snapshots(socket)).toHaveLength(2);
  });

  it('after the socket closes: reconnecting, and a new attempt exactly 2 s later', () => {
    const t = setup([room('a')]);
    setRoomLink('a', relayRoom());
    t.last().open();
    t.last().fail();
    expect(t.connection('a')).toBe('reconnecting');
    vi.advanceTimersByTime(1999);
    expect(t.sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(t.sockets).toHaveLength(2);
    expect(t.connection('a')).toBe('connecting');
    t.last().fail();
    vi.advanceTimersByTime(2000);
    expect(t.sockets).toHaveLength(3);
    t.last().open();
    expect(t.connection('a')).toBe('connected');
  });

  it('a plain ws: address other than 127.0.0.1 is unavailable and never tried', () => {
    const t = setup([room('a'), room('b')]);
    setRoomLink('a', relayRoom('e2e-room-1', 'ws://relay.example.org/r/x/ws/m'));
    setRoomLink('b', relayRoom('e2e-room-2', 'ws://127.0.0.1:8444/r/y/ws/m'));
    vi.advanceTimersByTime(10_000);
    expect(t.connection('a')).toBe('unavailable');
    expect(t.sockets.map((s) => s.url)).toEqual(['ws://127.0.0.1:8444/r/y/ws/m']);
  });

  it('a socket that cannot be made is unavailable and never tried again', () => {
    const roomsStore = createStore({ load: () => ({ rooms: [room('a')] }) });
    let attempts = 0;
    publisher = createLinkPublisher({
      links: roomLinksStore,
      setConnection: setRoomLinkConnection,
      removeLink: removeRoomLink,
      rooms: roomsStore,
      openSocket: () => {
        attempts += 1;
        throw new SyntaxError('bad address');
      },
      deviceId: () => HOST,
      events: window,
      endEventName: WINDOW_EVENTS.roomDisplayEnd,
    });
    setRoomLink('a', relayRoom());
    vi.advanceTimersByTime(10_000);
    expect(attempts).toBe(1);
    expect(getRoomLinks()[0].connection).toBe('unavailable');
  });

  it('a link past its expiry ends: while connected on the next tick, and before any new attempt', () => {
    const t = setup([room('a'), room('b')]);
    setRoomLink('a', { ...relayRoom('e2e-room-1'), expiresInSeconds: 3 });
    setRoomLink('b', { ...relayRoom('e2e-room-2'), expiresInSeconds: 5 });
    const [a, b] = t.sockets;
    a.open();
    b.open();
    b.fail();
    vi.advanceTimersByTime(3000);
    expect(getRoomLinks().map((l) => l.timerRoomId)).toEqual(['b']);
    expect(a.types().at(-1)).toBe('session-ended');
    expect(t.sockets).toHaveLength(3); // b tried again at 2 s
    t.last().fail();
    vi.advanceTimersByTime(2000); // b's next attempt would come now, at its expiry
    expect(getRoomLinks()).toEqual([]);
    expect(t.sockets).toHaveLength(3);
  });
});

describe('ending a link', () => {
  it('End link: the event comes before the deletion, "session-ended" goes out, and the socket closes 100 ms later for good', () => {
    const t = setup([room('a')]);
    setRoomLink('a', relayRoom());
    const socket = t.last();
    socket.open();
    const seenAtEvent: string[][] = [];
    const listener = () => seenAtEvent.push(getRoomLinks().map((l) => l.timerRoomId));
    window.addEventListener(WINDOW_EVENTS.roomDisplayEnd, listener);
    removeRoomLink('a');
    window.removeEventListener(WINDOW_EVENTS.roomDisplayEnd, listener);

    expect(seenAtEvent).toEqual([['a']]);
    expect(getRoomLinks()).toEqual([]);
    expect(JSON.parse(sessionStorage.getItem('tavrelin.room-display-links.v1')!)).toEqual([]);
    expect(socket.types()).toEqual(['snapshot', 'session-ended']);
    expect(socket.sent[1].sessionId).toBe('e2e-room-1');
    vi.advanceTimersByTime(99);
    expect(socket.closed).toBe(false);
    vi.advanceTimersByTime(1);
    expect(socket.closed).toBe(true);
    socket.onclose?.({});
    vi.advanceTimersByTime(10_000);
    expect(t.sockets).toHaveLength(1);
    expect(socket.types().filter((type) => type === 'snapshot')).toHaveLength(1);
  });

  it('a link ended while its socket is still connecting closes it at once without a notice, and cancels a pending retry', () => {
    const t = setup([room('a'), room('b')]);
    setRoomLink('a', relayRoom('e2e-room-1'));
    setRoomLink('b', relayRoom('e2e-room-2'));
    const [a, b] = t.sockets;
    b.open();
    b.fail();
    removeRoomLink('a');
    removeRoomLink('b');
    expect(a.closed).toBe(true);
    expect(a.sent).toEqual([]);
    vi.advanceTimersByTime(5000);
    expect(t.sockets).toHaveLength(2);
  });

  it('a link whose room is gone (removed in another window) ends with "session-ended"', () => {
    const t = setup([room('a'), room('b')]);
    setRoomLink('a', relayRoom('e2e-room-1'));
    setRoomLink('b', relayRoom('e2e-room-2'));
    t.sockets.forEach((s) => s.open());
    t.roomsStore.set({ rooms: [room('b')] });
    expect(getRoomLinks().map((l) => l.timerRoomId)).toEqual(['b']);
    expect(t.sockets[0].types().at(-1)).toBe('session-ended');
    expect(t.sockets[1].types()).toEqual(['snapshot']);
  });

  it('a link replaced by a new relay room moves to the new room\'s socket', () => {
    const t = setup([room('a')]);
    setRoomLink('a', relayRoom('e2e-room-1'));
    t.last().open();
    setRoomLink('a', relayRoom('e2e-room-9', 'wss://relay.example.org/r/e2e-room-9/ws/m'));
    expect(t.sockets[0].closed).toBe(true);
    expect(t.last().url).toBe('wss://relay.example.org/r/e2e-room-9/ws/m');
  });

  it('stopping the publisher (sign-out, closing) closes every socket and tries nothing more', () => {
    const t = setup([room('a'), room('b')]);
    setRoomLink('a', relayRoom('e2e-room-1'));
    setRoomLink('b', relayRoom('e2e-room-2'));
    t.sockets[0].open();
    t.sockets[1].open();
    t.sockets[1].fail();
    publisher!.stop();
    expect(t.sockets[0].closed).toBe(true);
    vi.advanceTimersByTime(10_000);
    expect(t.sockets).toHaveLength(2);
    expect(t.sockets[0].types()).toEqual(['snapshot']);
  });
});
