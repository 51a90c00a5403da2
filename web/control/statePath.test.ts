import { describe, expect, it } from 'vitest';
import type { PageLinkInfo } from '../platform/control';
import { createStatePath, RECONNECT_DELAYS_MS, type PageSocket } from './statePath';

const LINK: PageLinkInfo = { url: 'ws://127.0.0.1:47290/v1/page', key: 'k-1/+', revision: 0 };

class StandInSocket implements PageSocket {
  readyState = 0;
  onopen: ((event: Event) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  sent: string[] = [];
  closed = false;
  constructor(readonly url: string) {}
  send(data: string) {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(data);
  }
  close() {
    this.closed = true;
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.({} as Event);
  }
  lose() {
    this.readyState = 3;
    this.onclose?.({} as CloseEvent);
  }
}

/** A path with stand-in sockets, a recorded bridge and hand-run timers. */
function world() {
  const sockets: StandInSocket[] = [];
  const bridge: string[] = [];
  const timers = new Map<number, { ms: number; fn: () => void }>();
  let next = 1;
  const path = createStatePath({
    openSocket: (url) => {
      const socket = new StandInSocket(url);
      sockets.push(socket);
      return socket;
    },
    sendOverBridge: (json) => {
      bridge.push(json);
      return true;
    },
    setTimeout: (fn, ms) => {
      timers.set(next, { ms, fn });
      return next++;
    },
    clearTimeout: (handle) => timers.delete(handle as number),
  });
  const fireTimer = () => {
    const [handle, timer] = [...timers.entries()][0];
    timers.delete(handle);
    timer.fn();
    return timer.ms;
  };
  return { path, sockets, bridge, timers, fireTimer, latest: () => sockets[sockets.length - 1] };
}

describe('control state path', () => {
  it('uses the bridge until the socket is open, then the socket alone', () => {
    const w = world();
    w.path.send('{"revision":1}');
    expect(w.bridge).toEqual(['{"revision":1}']);
    w.path.use(LINK);
    expect(w.latest().url).toBe('ws://127.0.0.1:47290/v1/page?key=k-1%2F%2B');
    w.path.send('{"revision":2}');
    expect(w.bridge).toEqual(['{"revision":1}', '{"revision":2}']);
    w.latest().open();
    // What went over the bridge meanwhile follows on the socket, in case the bridge was slower.
    expect(w.latest().sent).toEqual(['{"revision":2}']);
    w.path.send('{"revision":3}');
    expect(w.latest().sent).toEqual(['{"revision":2}', '{"revision":3}']);
    expect(w.bridge).toHaveLength(2);
    expect(w.path.direct()).toBe(true);
  });

  it('sends the last state over the bridge when the socket drops, and reconnects with growing waits', () => {
    const w = world();
    w.path.use(LINK);
    w.latest().open();
    w.path.send('{"revision":7}');
    w.latest().lose();
    expect(w.bridge).toEqual(['{"revision":7}']);
    w.path.send('{"revision":8}');
    expect(w.bridge).toEqual(['{"revision":7}', '{"revision":8}']);

    const waits: number[] = [];
    for (let attempt = 0; attempt < RECONNECT_DELAYS_MS.length + 1; attempt++) {
      waits.push(w.fireTimer());
      w.latest().lose();
    }
    expect(waits).toEqual([...RECONNECT_DELAYS_MS, RECONNECT_DELAYS_MS[RECONNECT_DELAYS_MS.length - 1]]);
    w.fireTimer();
    w.latest().open();
    expect(w.latest().sent).toEqual(['{"revision":8}']);
    w.latest().lose();
    expect(w.fireTimer()).toBe(RECONNECT_DELAYS_MS[0]);
  });

  it('stops using the socket when remote control is switched off, and starts afresh on a new port', () => {
    const w = world();
    w.path.use(LINK);
    const first = w.latest();
    first.open();
    w.path.use(null);
    expect(first.closed).toBe(true);
    first.onclose?.({} as CloseEvent);
    expect(w.timers.size).toBe(0);
    w.path.send('{"revision":9}');
    expect(w.bridge).toEqual(['{"revision":9}']);
    expect(w.sockets).toHaveLength(1);

    w.path.use({ ...LINK, url: 'ws://127.0.0.1:47300/v1/page' });
    expect(w.latest().url).toContain(':47300/');
    w.latest().open();
    expect(w.latest().sent).toEqual([]);
  });

  it('keeps the socket when told about the same link again', () => {
    const w = world();
    w.path.use(LINK);
    w.latest().open();
    w.path.use({ ...LINK, revision: 40 });
    expect(w.sockets).toHaveLength(1);
    expect(w.latest().closed).toBe(false);
  });

  it('falls back to the bridge when a socket cannot even be made', () => {
    const bridge: string[] = [];
    let retries = 0;
    const path = createStatePath({
      openSocket: () => {
        throw new Error('refused by policy');
      },
      sendOverBridge: (json) => bridge.push(json) > 0,
      setTimeout: () => ++retries,
      clearTimeout: () => {},
    });
    const error = console.error;
    console.error = () => {};
    try {
      path.use(LINK);
    } finally {
      console.error = error;
    }
    path.send('{"revision":1}');
    expect(bridge).toEqual(['{"revision":1}']);
    expect(retries).toBe(1);
  });
});
