// Feeds every internet display link with its room's timer: one relay socket
// per link, a snapshot on opening, on each viewer's request and every
// second; a new attempt 2 s after the socket closed; a "session-ended"
// notice when the link is ended by hand, so its viewers stop at once.

import { createCollaborationEnvelope, isCollaborationEnvelope } from '../../collaboration/protocol';
import { SOCKET_OPEN, type SocketFactory, type SocketLike } from '../../collaboration/socketLike';
import type { ReadableStore } from '../createStore';
import type { TimerRoom } from '../roomsModel';
import {
  END_CLOSE_DELAY_MS,
  isPublishableSocketUrl,
  linkExpired,
  RECONNECT_DELAY_MS,
  SNAPSHOT_INTERVAL_MS,
  type LinkConnection,
  type RoomDisplayLink,
} from './linkRules';
import { roomSnapshotEnvelope } from './roomSnapshot';

export interface PublisherDeps {
  links: ReadableStore<RoomDisplayLink[]>;
  setConnection(timerRoomId: string, connection: LinkConnection): void;
  removeLink(timerRoomId: string): void;
  rooms: ReadableStore<{ rooms: readonly TimerRoom[] }>;
  openSocket: SocketFactory;
  deviceId: () => string;
  /** Where the "a link was ended" window event is heard. */
  events: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  endEventName: string;
  now?: () => number;
}

export interface LinkPublisher {
  stop(): void;
}

interface Connection {
  timerRoomId: string;
  /** The relay room this connection publishes to. */
  sessionId: string;
  socketUrl: string;
  socket: SocketLike | null;
  retry: ReturnType<typeof setTimeout> | null;
  stopped: boolean;
}

function closeQuietly(socket: SocketLike | null): void {
  if (!socket) return;
  socket.onopen = socket.onclose = socket.onerror = socket.onmessage = null;
  try {
    socket.close();
  } catch {
    /* already closed */
  }
}

function sendQuietly(socket: SocketLike, data: unknown): void {
  try {
    socket.send(JSON.stringify(data));
  } catch {
    /* the close handler takes over */
  }
}

export function createLinkPublisher(deps: PublisherDeps): LinkPublisher {
  const now = deps.now ?? Date.now;
  const connections = new Map<string, Connection>();
  let ended = false;

  const linkOf = (timerRoomId: string) => deps.links.getSnapshot().find((l) => l.timerRoomId === timerRoomId);
  const roomOf = (timerRoomId: string) => deps.rooms.getSnapshot().rooms.find((r) => r.id === timerRoomId);

  function sendSnapshot(conn: Connection): void {
    const room = roomOf(conn.timerRoomId);
    if (!room || !conn.socket || conn.socket.readyState !== SOCKET_OPEN) return;
    sendQuietly(conn.socket, roomSnapshotEnvelope(room, conn.sessionId, deps.deviceId(), now()));
  }

  function halt(conn: Connection): void {
    conn.stopped = true;
    if (conn.retry !== null) clearTimeout(conn.retry);
    conn.retry = null;
  }

  function drop(conn: Connection): void {
    halt(conn);
    closeQuietly(conn.socket);
    conn.socket = null;
    if (connections.get(conn.timerRoomId) === conn) connections.delete(conn.timerRoomId);
  }

  function connect(conn: Connection): void {
    conn.retry = null;
    if (conn.stopped || ended) return;
    const link = linkOf(conn.timerRoomId);
    if (!link || link.descriptor.sessionId !== conn.sessionId) return;
    if (linkExpired(link, now())) {
      deps.removeLink(conn.timerRoomId);
      drop(conn);
      return;
    }
    deps.setConnection(conn.timerRoomId, 'connecting');
    let socket: SocketLike;
    try {
      if (!isPublishableSocketUrl(conn.socketUrl)) throw new Error('insecure relay socket');
      socket = deps.openSocket(conn.socketUrl);
    } catch {
      // Final: an address that cannot be used now cannot be used later either.
      halt(conn);
      deps.setConnection(conn.timerRoomId, 'unavailable');
      return;
    }
    conn.socket = socket;
    socket.onopen = () => {
      deps.setConnection(conn.timerRoomId, 'connected');
      sendSnapshot(conn);
    };
    socket.onmessage = (event) => {
      if (typeof event.data !== 'string') return;
      let message: unknown;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      if (!isCollaborationEnvelope(message) || message.sessionId !== conn.sessionId) return;
      if (message.payload.type === 'request-snapshot') sendSnapshot(conn);
    };
    socket.onerror = () => {
      /* the close that follows schedules the next attempt */
    };
    socket.onclose = () => {
      if (conn.stopped || conn.socket !== socket) return;
      conn.socket = null;
      deps.setConnection(conn.timerRoomId, 'reconnecting');
      conn.retry = setTimeout(() => connect(conn), RECONNECT_DELAY_MS);
    };
  }

  /** Brings the connections in line with the links and the rooms. */
  function sync(): void {
    if (ended) return;
    const links = deps.links.getSnapshot();
    for (const conn of [...connections.values()]) {
      const link = links.find((l) => l.timerRoomId === conn.timerRoomId);
      // A link replaced by a new relay room gets a new connection below.
      if (!link || link.descriptor.sessionId !== conn.sessionId) drop(conn);
    }
    const orphaned: string[] = [];
    for (const link of links) {
      if (!roomOf(link.timerRoomId)) {
        orphaned.push(link.timerRoomId);
        continue;
      }
      if (connections.has(link.timerRoomId)) continue;
      const conn: Connection = {
        timerRoomId: link.timerRoomId,
        sessionId: link.descriptor.sessionId,
        socketUrl: link.descriptor.mediaSocketUrl,
        socket: null,
        retry: null,
        stopped: false,
      };
      connections.set(link.timerRoomId, conn);
      connect(conn);
    }
    for (const timerRoomId of orphaned) deps.removeLink(timerRoomId);
  }

  function endLink(event: Event): void {
    const timerRoomId = (event as CustomEvent).detail;
    if (typeof timerRoomId !== 'string') return;
    const conn = connections.get(timerRoomId);
    if (!conn) return;
    halt(conn);
    connections.delete(timerRoomId);
    const socket = conn.socket;
    conn.socket = null;
    if (!socket) return;
    if (socket.readyState === SOCKET_OPEN) {
      sendQuietly(socket, createCollaborationEnvelope(conn.sessionId, deps.deviceId(), { type: 'session-ended' }, now()));
      socket.onclose = null;
      setTimeout(() => closeQuietly(socket), END_CLOSE_DELAY_MS);
    } else {
      closeQuietly(socket);
    }
  }

  function tick(): void {
    for (const conn of [...connections.values()]) {
      const link = linkOf(conn.timerRoomId);
      // A link past the relay's lifetime ends here rather than on the next attempt.
      if (link && linkExpired(link, now())) {
        deps.removeLink(conn.timerRoomId);
        continue;
      }
      sendSnapshot(conn);
    }
  }

  deps.events.addEventListener(deps.endEventName, endLink);
  const unsubscribeLinks = deps.links.subscribe(sync);
  const unsubscribeRooms = deps.rooms.subscribe(sync);
  const interval = setInterval(tick, SNAPSHOT_INTERVAL_MS);
  sync();

  return {
    stop() {
      if (ended) return;
      ended = true;
      clearInterval(interval);
      unsubscribeLinks();
      unsubscribeRooms();
      deps.events.removeEventListener(deps.endEventName, endLink);
      for (const conn of [...connections.values()]) drop(conn);
    },
  };
}
