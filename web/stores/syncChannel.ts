// Keeps a store's live state identical across windows. After each change the
// owner publishes its whole state; every other window decides with the
// store's own accept rule whether to adopt it. Three transports carry each
// message: a broadcast channel, the store's mirror key in local storage, and
// direct messages to known peer windows (for tabs opened with window.open).
// Every transport is guarded: a failed post, write or parse drops that one
// message and nothing else.

import { dataClearedAt, readRaw, writeJson } from './storage';
import { isPlausibleRecord } from './syncRules';

export type SyncKind = 'state' | 'request';

export interface SyncMessage<T = unknown> {
  __tavrelin: true;
  kind: SyncKind;
  channel: string;
  payload?: T;
}

export function isSyncMessage(value: unknown, channel: string): value is SyncMessage {
  if (typeof value !== 'object' || value === null) return false;
  const m = value as Record<string, unknown>;
  return m.__tavrelin === true && (m.kind === 'state' || m.kind === 'request') && m.channel === channel;
}

type Receive = (message: SyncMessage) => void;

export interface SyncTransport {
  start(receive: Receive): void;
  send(message: SyncMessage): void;
  stop(): void;
}

export function broadcastTransport(channel: string): SyncTransport {
  let bc: BroadcastChannel | null = null;
  return {
    start(receive) {
      if (typeof BroadcastChannel === 'undefined') return;
      try {
        bc = new BroadcastChannel(channel);
        bc.onmessage = (event: MessageEvent) => {
          if (isSyncMessage(event.data, channel)) receive(event.data);
        };
      } catch {
        bc = null;
      }
    },
    send(message) {
      try {
        bc?.postMessage(message);
      } catch {
        /* dropped */
      }
    },
    stop() {
      try {
        bc?.close();
      } catch {
        /* already closed */
      }
      bc = null;
    },
  };
}

/**
 * `keepStored` answers whether the copy already in storage (its raw text)
 * must stay because it is newer than the state being sent; without it every
 * state is written.
 */
export function localStorageTransport(channel: string, mirrorKey: string, keepStored?: (raw: string) => boolean): SyncTransport {
  let handler: ((event: StorageEvent) => void) | null = null;
  return {
    start(receive) {
      if (typeof window === 'undefined') return;
      handler = (event: StorageEvent) => {
        if (event.key !== mirrorKey || !event.newValue) return;
        let payload: unknown;
        try {
          payload = JSON.parse(event.newValue);
        } catch {
          return;
        }
        receive({ __tavrelin: true, kind: 'state', channel, payload });
      };
      window.addEventListener('storage', handler);
    },
    send(message) {
      if (message.kind !== 'state') return;
      if (keepStored) {
        const raw = readRaw(mirrorKey);
        let keep = false;
        try {
          keep = raw !== null && keepStored(raw);
        } catch {
          keep = false;
        }
        if (keep) return;
      }
      writeJson(mirrorKey, message.payload);
    },
    stop() {
      if (handler) window.removeEventListener('storage', handler);
      handler = null;
    },
  };
}

export interface WindowPeersTransport extends SyncTransport {
  addPeer(peer: Window): void;
}

/** This window's origin as a postMessage target ("*" only for opaque origins such as file pages). */
function ownTargetOrigin(): string {
  const origin = window.location.origin;
  return origin && origin !== 'null' ? origin : '*';
}

/**
 * Direct messages between windows that know each other: the opener, the
 * parent frame, windows added with `addPeer`, and windows that sent us a
 * valid message. Only windows of this same origin are heard or written to:
 * every peer the application opens itself is same-origin, and anything else
 * could read or inject live state.
 */
export function windowPeersTransport(channel: string): WindowPeersTransport {
  const peers = new Set<Window>();
  let handler: ((event: MessageEvent) => void) | null = null;
  let started = false;

  const post = (peer: Window, message: SyncMessage) => {
    try {
      peer.postMessage(message, ownTargetOrigin());
    } catch {
      /* dropped */
    }
  };

  return {
    start(receive) {
      if (typeof window === 'undefined') return;
      started = true;
      try {
        if (window.opener) peers.add(window.opener as Window);
        if (window.parent && window.parent !== window) peers.add(window.parent);
      } catch {
        /* no access to the opener */
      }
      handler = (event: MessageEvent) => {
        const source = event.source as Window | null;
        if (!source || source === window) return;
        const known = source === window.opener || source === window.parent || peers.has(source);
        if (!known) return;
        if (event.origin !== window.location.origin) return;
        if (!isSyncMessage(event.data, channel)) return;
        peers.add(source);
        receive(event.data);
      };
      window.addEventListener('message', handler);
    },
    send(message) {
      for (const peer of [...peers]) {
        let closed = true;
        try {
          closed = peer.closed;
        } catch {
          closed = true;
        }
        if (closed) {
          peers.delete(peer);
          continue;
        }
        post(peer, message);
      }
    },
    stop() {
      if (handler) window.removeEventListener('message', handler);
      handler = null;
      started = false;
      peers.clear();
    },
    addPeer(peer) {
      peers.add(peer);
      if (started) post(peer, { __tavrelin: true, kind: 'request', channel });
    },
  };
}

export interface SyncChannel<T> {
  readonly name: string;
  start(): void;
  publish(state: T): void;
  requestState(): void;
  onState(listener: (state: T) => void): void;
  onRequest(provider: () => T | null | undefined): void;
  addWindowPeer(peer: Window): void;
  stop(): void;
}

export interface SyncChannelOptions<T> {
  /**
   * Whether the stored copy (raw text of the mirror key) is newer than a
   * state this window publishes, by the store's own accept rule; such a copy
   * is never overwritten.
   */
  storedIsNewer?: (raw: string, outgoing: T) => boolean;
  /** The clock that received change times are checked against. */
  now?: () => number;
  /** When local data was last cleared; received states dated earlier are refused. */
  clearedAt?: () => number;
}

export function createSyncChannel<T>(name: string, mirrorKey: string, options: SyncChannelOptions<T> = {}): SyncChannel<T> {
  const now = options.now ?? (() => Date.now());
  const clearedAt = options.clearedAt ?? dataClearedAt;
  let outgoing: T | undefined;
  const storedIsNewer = options.storedIsNewer;
  const keepStored = storedIsNewer ? (raw: string) => outgoing !== undefined && storedIsNewer(raw, outgoing) : undefined;
  const peersTransport = windowPeersTransport(name);
  const liveTransports: SyncTransport[] = [broadcastTransport(name), peersTransport];
  const transports: SyncTransport[] = [liveTransports[0], localStorageTransport(name, mirrorKey, keepStored), peersTransport];
  let listener: ((state: T) => void) | null = null;
  let provider: (() => T | null | undefined) | null = null;
  let started = false;

  const sendAll = (message: SyncMessage, via: readonly SyncTransport[] = transports) => {
    for (const t of via) t.send(message);
  };
  const stateMessage = (state: T): SyncMessage => ({ __tavrelin: true, kind: 'state', channel: name, payload: state });

  const receive = (message: SyncMessage) => {
    if (message.kind === 'request') {
      let state: T | null | undefined = null;
      try {
        state = provider?.();
      } catch {
        state = null;
      }
      // An answer goes to the other windows only: the stored copy is written
      // by the window that made the change, and an answer from a window that
      // lags behind must not replace it.
      if (state !== null && state !== undefined) sendAll(stateMessage(state), liveTransports);
      return;
    }
    if (message.payload === undefined || !listener) return;
    if (!isPlausibleRecord(message.payload, now(), clearedAt())) return;
    try {
      listener(message.payload as T);
    } catch (error) {
      console.error(`[Tavrelin] ${name}: received state could not be applied`, error);
    }
  };

  return {
    name,
    start() {
      if (started) return;
      started = true;
      for (const t of transports) t.start(receive);
      sendAll({ __tavrelin: true, kind: 'request', channel: name });
    },
    publish(state) {
      outgoing = state;
      try {
        sendAll(stateMessage(state));
      } finally {
        outgoing = undefined;
      }
    },
    requestState() {
      sendAll({ __tavrelin: true, kind: 'request', channel: name });
    },
    onState(fn) {
      listener = fn;
    },
    onRequest(fn) {
      provider = fn;
    },
    addWindowPeer(peer) {
      peersTransport.addPeer(peer);
    },
    stop() {
      for (const t of transports) t.stop();
      started = false;
    },
  };
}
