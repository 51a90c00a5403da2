// The collaboration screen's own state and connection: the room it shows,
// starting, replacing and ending rooms, its second socket on the room (no
// reconnection: a new one opens when the room changes), its snapshots, its
// chat and its decisions.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { recordActivity } from '../../stores/activity';
import { randomUuid } from '../../stores/ids';
import { collaborationActivity } from '../../stores/activityEntries';
import { getValidSession, readStoredSession, type AccountSession } from '../../stores/account';
import {
  announceRoom,
  announceRoomStatus,
  forgetCloudRoom,
  hostScreenDeviceId,
  isHostDevice,
  onRoomChanged,
  onRoomStatus,
  readRoomDescriptor,
  readStoredCloudRoom,
  storeCloudRoom,
  type RoomStatus,
} from '../../stores/collaboration/currentRoom';
import { createDecisionRunner } from '../../stores/collaboration/decisions';
import { mediaInbox } from '../../stores/collaboration/mediaInbox';
import { invokeNative, isInsideHost } from '../../platform/native';
import { appDecisionDeps } from '../../collaboration/appBridge';
import { readIncomingFrame, withMessage } from '../../collaboration/incomingFrames';
import { createCollaborationEnvelope, type CollaborationPayload, type OperationalMessage, type RoomDescriptor, type TimingRequest } from '../../collaboration/protocol';
import { defaultRelayUrl, replacementRelayUrl } from '../../collaboration/relayConfig';
import { appSnapshotSources } from '../../collaboration/snapshotSources';
import { browserSocket, SOCKET_OPEN, type SocketLike } from '../../collaboration/socketLike';
import { errorText, TEXT } from './roomTexts';

export type NetworkMode = 'local' | 'cloud';
export type Busy = null | 'start' | 'replace' | 'end';

export const CHAT_LIMIT = 280;
const SNAPSHOT_THROTTLE_MS = 1_000;
const END_SETTLE_MS = 150;

/**
 * The signed-in session, checked with the account service when it can be
 * reached. Without a connection the remembered session still counts (as it
 * keeps the window signed in), so the offline fallback room works offline.
 */
async function currentSession(): Promise<AccountSession | null> {
  try {
    return await getValidSession();
  } catch {
    return readStoredSession();
  }
}

async function createRoom(mode: NetworkMode, relayUrl: string, accessToken: string | null, organisationId: string | null): Promise<RoomDescriptor> {
  if (mode === 'local') {
    const room = readRoomDescriptor(await invokeNative('start_collaboration_room'));
    if (!room) throw TEXT.startFailed;
    return room;
  }
  const room = readRoomDescriptor(
    await invokeNative('create_cloud_collaboration_room', { relayUrl, creationKey: accessToken, organisationId, feature: 'collaboration' }),
  );
  if (!room) throw TEXT.startFailed;
  storeCloudRoom(room);
  return room;
}

export function useRoomScreen() {
  const [mode, setMode] = useState<NetworkMode>('cloud');
  const [relayUrl, setRelayUrl] = useState(defaultRelayUrl);
  const [room, setRoom] = useState<RoomDescriptor | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<RoomStatus>('reconnecting');
  const [browserOnline, setBrowserOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine));
  const [socketOpen, setSocketOpen] = useState(false);
  const [lastOpenAt, setLastOpenAt] = useState<number | null>(null);
  const [lastCheckAt, setLastCheckAt] = useState<number | null>(null);
  const [chat, setChat] = useState<OperationalMessage[]>([]);
  const [pendingRequest, setPendingRequest] = useState<TimingRequest | null>(null);
  const [snapshotRequests, setSnapshotRequests] = useState(0);
  const socketRef = useRef<SocketLike | null>(null);
  const deviceId = useMemo(() => hostScreenDeviceId(), []);

  const showRoom = useCallback((next: RoomDescriptor | null) => {
    setRoom(next);
    announceRoom(next);
  }, []);

  // At mount: the running local room, else this window's cloud room.
  useEffect(() => {
    if (!isInsideHost()) return;
    let alive = true;
    invokeNative('get_collaboration_room')
      .then((answer) => {
        if (!alive) return;
        const local = readRoomDescriptor(answer);
        if (local) {
          setMode('local');
          showRoom(local);
          return;
        }
        const cloud = readStoredCloudRoom();
        if (cloud) showRoom(cloud);
      })
      .catch(() => forgetCloudRoom());
    return () => {
      alive = false;
    };
  }, [showRoom]);

  // Rooms ended elsewhere (sign-out) leave the screen too.
  useEffect(() => onRoomChanged((next) => setRoom((current) => (next === null ? null : current))), []);
  useEffect(() => onRoomStatus(setStatus), []);
  useEffect(() => {
    const online = () => setBrowserOnline(true);
    const offline = () => setBrowserOnline(false);
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    return () => {
      window.removeEventListener('online', online);
      window.removeEventListener('offline', offline);
    };
  }, []);

  const isOpen = useCallback(() => socketRef.current !== null && socketRef.current.readyState === SOCKET_OPEN, []);
  const send = useCallback(
    (payload: CollaborationPayload) => {
      const socket = socketRef.current;
      if (!room || !socket || socket.readyState !== SOCKET_OPEN) return false;
      try {
        socket.send(JSON.stringify(createCollaborationEnvelope(room.sessionId, deviceId, payload)));
        return true;
      } catch {
        return false;
      }
    },
    [room, deviceId],
  );
  const sendRef = useRef(send);
  sendRef.current = send;
  const decisions = useMemo(
    () => createDecisionRunner({ ...appDecisionDeps(), isOpen, send: (payload) => void sendRef.current(payload) }),
    [isOpen],
  );

  // The screen's own socket on the room.
  useEffect(() => {
    setSocketOpen(false);
    if (!room) return;
    let socket: SocketLike;
    try {
      socket = browserSocket(room.mediaSocketUrl);
    } catch {
      return;
    }
    socketRef.current = socket;
    socket.onopen = () => {
      setSocketOpen(true);
      setLastOpenAt(Date.now());
    };
    socket.onclose = () => setSocketOpen(false);
    socket.onmessage = (event) => {
      const frame = readIncomingFrame(event.data, room.sessionId);
      if (!frame) return;
      switch (frame.kind) {
        case 'request-snapshot':
          setSnapshotRequests((count) => count + 1);
          return;
        case 'timing-request':
          setPendingRequest(frame.request);
          mediaInbox.receiveTimingRequest(frame.request);
          return;
        case 'message':
          setChat((list) => withMessage(list, frame.message));
          if (!isHostDevice(frame.message.sentBy.deviceId)) mediaInbox.receiveMessage(frame.message);
          return;
        case 'reorder-request':
          mediaInbox.receiveReorderRequest(frame.request);
          return;
        case 'snapshot':
          frame.pendingRequests.forEach((request) => mediaInbox.receiveTimingRequest(request));
          frame.recentMessages.filter((message) => !isHostDevice(message.sentBy.deviceId)).forEach((message) => mediaInbox.receiveMessage(message));
          return;
      }
    };
    return () => {
      socket.onopen = socket.onclose = socket.onmessage = socket.onerror = null;
      if (socketRef.current === socket) socketRef.current = null;
      try {
        socket.close();
      } catch {
        /* already closed */
      }
    };
  }, [room, deviceId]);

  // Snapshots: on every change of what they show, at most once a second
  // unless the room asked for one since the last.
  const [sourceTick, setSourceTick] = useState(0);
  useEffect(() => appSnapshotSources.subscribe(() => setSourceTick((tick) => tick + 1)), []);
  const lastSnapshot = useRef<{ at: number; requests: number }>({ at: 0, requests: 0 });
  useEffect(() => {
    if (!room || !socketOpen) return;
    const sendNow = () => {
      lastSnapshot.current = { at: Date.now(), requests: snapshotRequests };
      send({ type: 'snapshot', snapshot: appSnapshotSources.build({ sessionId: room.sessionId, variant: 'screen', recentMessages: chat, pendingRequest }) });
    };
    const asked = snapshotRequests !== lastSnapshot.current.requests;
    const wait = SNAPSHOT_THROTTLE_MS - (Date.now() - lastSnapshot.current.at);
    if (asked || wait <= 0) {
      sendNow();
      return;
    }
    const timer = setTimeout(sendNow, wait);
    return () => clearTimeout(timer);
  }, [room, socketOpen, chat, pendingRequest, snapshotRequests, sourceTick, browserOnline, send]);

  // Starting and replacing both create a room and show it in place of any other.
  const openRoom = useCallback(
    async (kind: 'start' | 'replace', network: NetworkMode, address: string, signInText: string) => {
      setError(null);
      setBusy(kind);
      try {
        const session = await currentSession();
        if (!session) return setError(signInText);
        if (network === 'cloud' && !address) return setError(TEXT.relayMissing);
        const next = await createRoom(network, address, session.accessToken || null, session.organisationId ?? null);
        setChat([]);
        setPendingRequest(null);
        showRoom(next);
        announceRoomStatus('reconnecting');
      } catch (failure) {
        setError(errorText(failure, TEXT.startFailed));
      } finally {
        setBusy(null);
      }
    },
    [showRoom],
  );

  const start = useCallback(async () => {
    if (!isInsideHost()) return setError(TEXT.notInHost);
    await openRoom('start', mode, relayUrl.trim(), TEXT.signIn);
  }, [mode, relayUrl, openRoom]);

  const replace = useCallback(async () => {
    if (room) await openRoom('replace', room.transport, replacementRelayUrl(room, relayUrl), TEXT.signInToReplace);
  }, [room, relayUrl, openRoom]);

  /** Answers true when the room ended. */
  const end = useCallback(async (): Promise<boolean> => {
    if (!room) return false;
    setError(null);
    if (room.transport === 'cloud' && !isOpen()) {
      setError(TEXT.endWhileReconnecting);
      return false;
    }
    setBusy('end');
    try {
      if (room.transport === 'local') await invokeNative('stop_collaboration_room');
      else {
        send({ type: 'session-ended' });
        await new Promise((resolve) => setTimeout(resolve, END_SETTLE_MS));
      }
      forgetCloudRoom();
      setChat([]);
      setPendingRequest(null);
      showRoom(null);
      recordActivity(collaborationActivity.roomEnded());
      return true;
    } catch (failure) {
      setError(errorText(failure, TEXT.endFailed));
      return false;
    } finally {
      setBusy(null);
    }
  }, [room, isOpen, send, showRoom]);

  const decide = useCallback(
    (kind: 'timing' | 'reorder', requestId: string, decision: 'approve' | 'decline') => {
      setError(null);
      if (kind === 'timing') {
        const outcome = decisions.timing(requestId, decision);
        if (outcome === 'offline') setError(TEXT.timingOffline);
        if (outcome === 'done') setPendingRequest((current) => (current && current.id === requestId ? null : current));
      } else {
        const outcome = decisions.reorder(requestId, decision);
        if (outcome === 'offline') setError(TEXT.reorderOffline);
        if (outcome === 'refused') setError(TEXT.reorderRefused);
      }
    },
    [decisions],
  );

  const sendMessage = useCallback(
    (text: string): boolean => {
      const body = text.trim().slice(0, CHAT_LIMIT);
      if (!room || !body) return false;
      const message: OperationalMessage = {
        id: randomUuid(),
        sessionId: room.sessionId,
        programmeItemId: null,
        text: body,
        urgent: false,
        requiresAcknowledgement: false,
        sentBy: { deviceId, displayName: 'Operator', role: 'media' },
        sentAtMs: Date.now(),
      };
      return send({ type: 'operational-message', message });
    },
    [room, deviceId, send],
  );

  const runCheck = useCallback(() => {
    setBrowserOnline(typeof navigator === 'undefined' ? true : navigator.onLine);
    setLastCheckAt(Date.now());
  }, []);

  return {
    mode,
    setMode,
    relayUrl,
    setRelayUrl,
    room,
    busy,
    error,
    setError,
    status,
    browserOnline,
    socketOpen,
    lastOpenAt,
    lastCheckAt,
    chat,
    deviceId,
    start,
    replace,
    end,
    decide,
    sendMessage,
    runCheck,
  };
}

export type RoomScreen = ReturnType<typeof useRoomScreen>;
