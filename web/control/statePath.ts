// Carries the control state from the main page to the host's listener. The
// fast way is the page's own WebSocket to the listener's loopback side: the
// listener's thread takes it, so a busy UI thread does not delay it. The
// bridge is the way that always works: it carries every state while the
// socket is not open, and the last state again when the socket drops (a
// state written just before a drop may never have arrived). The listener
// keeps the highest revision, so a copy that arrives twice, or late, changes
// nothing.

import type { PageLinkInfo } from '../platform/control';

/** The part of a WebSocket the path uses (the browser's, or a stand-in). */
export interface PageSocket {
  readonly readyState: number;
  onopen: ((event: Event) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  send(data: string): void;
  close(code?: number): void;
}

export interface StatePathDeps {
  openSocket(url: string): PageSocket;
  /** Sends over the bridge; answers whether it was handed over. */
  sendOverBridge(json: string): boolean;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface StatePath {
  /** Sends one state (JSON text). */
  send(json: string): void;
  /** Connects to the listener's socket, or (null) stops using one. */
  use(link: PageLinkInfo | null): void;
  /** Whether the socket is open now. */
  direct(): boolean;
}

const OPEN = 1;
/** Waits between reconnection attempts: quick at first, then every two seconds. */
export const RECONNECT_DELAYS_MS = [100, 250, 500, 1000, 2000];

export function pageSocketUrl(link: PageLinkInfo): string {
  return `${link.url}?key=${encodeURIComponent(link.key)}`;
}

export function createStatePath(deps: StatePathDeps): StatePath {
  let link: PageLinkInfo | null = null;
  let socket: PageSocket | null = null;
  let retry: unknown = null;
  let attempts = 0;
  let last: string | null = null;

  const isOpen = () => socket !== null && socket.readyState === OPEN;

  const stopRetry = () => {
    if (retry !== null) deps.clearTimeout(retry);
    retry = null;
  };

  const dropSocket = () => {
    const old = socket;
    socket = null;
    if (!old) return;
    old.onopen = old.onclose = old.onerror = null;
    try {
      old.close(1000);
    } catch {
      /* already closed */
    }
  };

  const connect = () => {
    stopRetry();
    if (!link) return;
    let opened: PageSocket;
    try {
      opened = deps.openSocket(pageSocketUrl(link));
    } catch (error) {
      console.error('[Tavrelin] control socket could not be opened', error);
      scheduleRetry();
      return;
    }
    socket = opened;
    opened.onopen = () => {
      if (socket !== opened) return;
      attempts = 0;
      // Whatever went over the bridge meanwhile, the listener has the
      // newest state once this arrives (or already had it).
      if (last !== null) opened.send(last);
    };
    opened.onclose = () => {
      if (socket !== opened) return;
      socket = null;
      // The last state may have been lost with the socket.
      if (last !== null) deps.sendOverBridge(last);
      scheduleRetry();
    };
    opened.onerror = null;
  };

  function scheduleRetry() {
    stopRetry();
    if (!link) return;
    const delay = RECONNECT_DELAYS_MS[Math.min(attempts, RECONNECT_DELAYS_MS.length - 1)];
    attempts += 1;
    retry = deps.setTimeout(() => {
      retry = null;
      connect();
    }, delay);
  }

  return {
    send(json) {
      last = json;
      if (isOpen()) {
        try {
          socket!.send(json);
          return;
        } catch (error) {
          console.error('[Tavrelin] control socket send failed', error);
        }
      }
      deps.sendOverBridge(json);
    },
    use(next) {
      const same = next !== null && link !== null && next.url === link.url && next.key === link.key;
      link = next;
      if (same && (socket !== null || retry !== null)) return;
      stopRetry();
      dropSocket();
      attempts = 0;
      // Nothing sent before the link changed is worth sending again: the
      // publisher starts afresh with a new revision.
      last = null;
      if (link) connect();
    },
    direct: isOpen,
  };
}
