// The room bridge: the main window's lasting connection to the current room,
// whatever screen is open. It keeps a socket on the room's media link with
// back-off, publishes the operator's state as snapshots, feeds requests and
// messages into the media inbox and carries out the operator's decisions.
// It never shows errors; it retries and reports its status.

import { createStore, type ReadableStore } from '../stores/createStore';
import type { RoomStatus } from '../stores/collaboration/currentRoom';
import type { DecisionRunner } from '../stores/collaboration/decisions';
import type { MediaInbox } from '../stores/collaboration/mediaInbox';
import { createReconnectPolicy } from '../stores/collaboration/reconnectPolicy';
import { readIncomingFrame, withMessage } from './incomingFrames';
import { createCollaborationEnvelope, type CollaborationPayload, type OperationalMessage, type RoomDescriptor } from './protocol';
import { SOCKET_OPEN, type SocketFactory, type SocketLike } from './socketLike';
import type { SnapshotSourceReader } from './snapshotSources';

export const SNAPSHOT_EVERY_MS = 2_000;

export interface BridgeState {
  room: RoomDescriptor | null;
  status: RoomStatus;
  /** The socket is open. */
  online: boolean;
}

export interface RoomBridgeDeps {
  deviceId: string;
  /** Whether a device id is this console's own (its messages come back from the room). */
  isOwnDevice(deviceId: string): boolean;
  createSocket: SocketFactory;
  now(): number;
  inbox: MediaInbox;
  sources: SnapshotSourceReader;
  /** Builds the bridge's decision runner around its own sending. */
  makeDecisions(channel: { isOpen(): boolean; send(payload: CollaborationPayload): void }): DecisionRunner;
  onStatus(status: RoomStatus): void;
}

export interface RoomBridge {
  state: ReadableStore<BridgeState>;
  setRoom(room: RoomDescriptor | null): void;
  decide(kind: 'timing' | 'reorder', requestId: string, decision: 'approve' | 'decline'): void;
  stop(): void;
}

export function createRoomBridge(deps: RoomBridgeDeps): RoomBridge {
  const state = createStore<BridgeState>({ load: () => ({ room: null, status: 'reconnecting', online: false }) });
  const patch = (next: Partial<BridgeState>) => state.set({ ...state.getSnapshot(), ...next });

  let socket: SocketLike | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let snapshotTimer: ReturnType<typeof setInterval> | null = null;
  let policy = createReconnectPolicy();
  let recentMessages: OperationalMessage[] = [];
  let lastSent: { revision: number; live: number | null; quiz: number | null } | null = null;
  let stopSources: (() => void) | null = null;

  const room = () => state.getSnapshot().room;
  const isOpen = () => socket !== null && socket.readyState === SOCKET_OPEN;

  const send = (payload: CollaborationPayload) => {
    const current = room();
    if (!current || !socket || !isOpen()) return;
    try {
      socket.send(JSON.stringify(createCollaborationEnvelope(current.sessionId, deps.deviceId, payload, deps.now())));
    } catch {
      /* the close that follows starts the retry */
    }
  };
  const decisions = deps.makeDecisions({ isOpen, send });

  const status = (next: RoomStatus) => {
    patch({ status: next });
    deps.onStatus(next);
  };

  const sendSnapshot = () => {
    const current = room();
    if (!current || !isOpen()) return;
    const marks = deps.sources.marks();
    lastSent = marks;
    send({ type: 'snapshot', snapshot: deps.sources.build({ sessionId: current.sessionId, variant: 'bridge', recentMessages }) });
  };

  const sendIfChanged = () => {
    if (!isOpen()) return;
    const marks = deps.sources.marks();
    if (!lastSent || marks.revision !== lastSent.revision || marks.live !== lastSent.live || marks.quiz !== lastSent.quiz) sendSnapshot();
  };

  const clearTimers = () => {
    if (retryTimer !== null) clearTimeout(retryTimer);
    if (snapshotTimer !== null) clearInterval(snapshotTimer);
    retryTimer = null;
    snapshotTimer = null;
  };

  const closeSocket = () => {
    const old = socket;
    socket = null;
    if (!old) return;
    old.onopen = old.onclose = old.onerror = old.onmessage = null;
    try {
      old.close();
    } catch {
      /* already closed */
    }
  };

  const failed = () => {
    closeSocket();
    if (snapshotTimer !== null) clearInterval(snapshotTimer);
    snapshotTimer = null;
    patch({ online: false });
    if (!room()) return;
    const plan = policy.failed(deps.now());
    status(plan.status);
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = setTimeout(() => {
      retryTimer = null;
      connect();
    }, plan.waitMs);
  };

  const receive = (data: unknown) => {
    const current = room();
    if (!current) return;
    const frame = readIncomingFrame(data, current.sessionId);
    if (!frame) return;
    switch (frame.kind) {
      case 'request-snapshot':
        sendSnapshot();
        return;
      case 'message':
        recentMessages = withMessage(recentMessages, frame.message);
        if (!deps.isOwnDevice(frame.message.sentBy.deviceId)) deps.inbox.receiveMessage(frame.message);
        return;
      case 'timing-request':
        deps.inbox.receiveTimingRequest(frame.request);
        return;
      case 'reorder-request':
        deps.inbox.receiveReorderRequest(frame.request);
        return;
      default:
        return;
    }
  };

  function connect(): void {
    const current = room();
    if (!current) return;
    let next: SocketLike;
    try {
      next = deps.createSocket(current.mediaSocketUrl);
    } catch {
      failed();
      return;
    }
    socket = next;
    next.onopen = () => {
      if (socket !== next) return;
      policy.opened();
      patch({ online: true });
      status('connected');
      sendSnapshot();
      if (snapshotTimer !== null) clearInterval(snapshotTimer);
      snapshotTimer = setInterval(sendSnapshot, SNAPSHOT_EVERY_MS);
    };
    next.onmessage = (event) => {
      if (socket === next) receive(event.data);
    };
    // Browsers follow every error with a close: count the failure once, there.
    next.onclose = () => {
      if (socket === next) failed();
    };
  }

  return {
    state,
    setRoom(nextRoom) {
      const current = room();
      if (current && nextRoom && current.sessionId === nextRoom.sessionId && current.mediaSocketUrl === nextRoom.mediaSocketUrl) return;
      clearTimers();
      closeSocket();
      policy = createReconnectPolicy();
      recentMessages = [];
      lastSent = null;
      patch({ room: nextRoom, online: false, status: 'reconnecting' });
      if (!nextRoom) {
        stopSources?.();
        stopSources = null;
        return;
      }
      stopSources ??= deps.sources.subscribe(sendIfChanged);
      connect();
    },
    decide(kind, requestId, decision) {
      if (kind === 'timing') decisions.timing(requestId, decision);
      else decisions.reorder(requestId, decision);
    },
    stop() {
      clearTimers();
      closeSocket();
      stopSources?.();
      stopSources = null;
      patch({ room: null, online: false });
    },
  };
}
