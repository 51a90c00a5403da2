// Which room this window works with, and how its pieces hear about it: the
// window events that announce a room and its connection status, the cloud
// room kept in the window's session storage, and the host device id that
// every envelope from this console carries.

import { isRecord } from '../../formats/records';
import { randomUuid } from '../ids';
import { readSessionKey, removeSessionKey, SESSION_KEYS, WINDOW_EVENTS, writeSessionKey } from '../storage';
import type { RoomDescriptor } from '../../collaboration/protocol';

export type RoomStatus = 'connected' | 'reconnecting' | 'unavailable';

const ROOM_STATUSES: readonly RoomStatus[] = ['connected', 'reconnecting', 'unavailable'];

const URL_MEMBERS = ['mediaUrl', 'protocolUrl', 'pastorUrl', 'observerUrl', 'mediaSocketUrl'] as const;

/** A room descriptor as the host or the relay answered it, or null when it is not one. */
export function readRoomDescriptor(value: unknown): RoomDescriptor | null {
  if (!isRecord(value)) return null;
  if (value.transport !== 'local' && value.transport !== 'cloud') return null;
  if (typeof value.sessionId !== 'string' || value.sessionId === '') return null;
  if (typeof value.localAddress !== 'string' || typeof value.pin !== 'string') return null;
  if (URL_MEMBERS.some((member) => typeof value[member] !== 'string' || value[member] === '')) return null;
  const port = typeof value.port === 'number' && Number.isFinite(value.port) ? Math.round(value.port) : 0;
  const expires = typeof value.expiresInSeconds === 'number' && Number.isFinite(value.expiresInSeconds) ? Math.max(0, Math.round(value.expiresInSeconds)) : 0;
  return {
    transport: value.transport,
    sessionId: value.sessionId,
    port,
    localAddress: value.localAddress,
    mediaUrl: value.mediaUrl as string,
    protocolUrl: value.protocolUrl as string,
    pastorUrl: value.pastorUrl as string,
    observerUrl: value.observerUrl as string,
    expiresInSeconds: expires,
    pin: value.pin,
    mediaSocketUrl: value.mediaSocketUrl as string,
  };
}

/** The cloud room stored for this window's session, if any. */
export function readStoredCloudRoom(): RoomDescriptor | null {
  const raw = readSessionKey(SESSION_KEYS.activeCloudRoom);
  if (!raw) return null;
  try {
    const room = readRoomDescriptor(JSON.parse(raw));
    return room && room.transport === 'cloud' ? room : null;
  } catch {
    return null;
  }
}

export const storeCloudRoom = (room: RoomDescriptor): boolean => writeSessionKey(SESSION_KEYS.activeCloudRoom, JSON.stringify(room));
export const forgetCloudRoom = (): void => removeSessionKey(SESSION_KEYS.activeCloudRoom);

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// Kept for this page as well, in case session storage refuses the write.
const pageIds = new Map<string, string>();

function sessionDeviceId(key: string): string {
  const stored = readSessionKey(key);
  if (stored && UUID.test(stored)) return stored;
  const made = pageIds.get(key) ?? randomUuid();
  pageIds.set(key, made);
  writeSessionKey(key, made);
  return made;
}

/** The id the room bridge sends as `senderDeviceId`, made once per window session. */
export const hostDeviceId = (): string => sessionDeviceId(SESSION_KEYS.hostDeviceId);

/**
 * The id of the collaboration screen's own socket. The room admits one open
 * connection per device id (so nobody can speak for a device that is
 * connected), and the screen keeps its socket beside the bridge's, so it
 * needs an id of its own.
 */
export const hostScreenDeviceId = (): string => sessionDeviceId(SESSION_KEYS.hostScreenDeviceId);

/** Whether a message or device is this console's own (the bridge's or the screen's). */
export const isHostDevice = (deviceId: string): boolean => deviceId === hostDeviceId() || deviceId === hostScreenDeviceId();

export function announceRoom(room: RoomDescriptor | null): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.roomChanged, { detail: room }));
}

export function announceRoomStatus(status: RoomStatus): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.roomStatus, { detail: status }));
}

/** Follows room announcements; answers the unsubscribe function. */
export function onRoomChanged(listener: (room: RoomDescriptor | null) => void): () => void {
  const handle = (event: Event) => listener(readRoomDescriptor((event as CustomEvent).detail));
  window.addEventListener(WINDOW_EVENTS.roomChanged, handle);
  return () => window.removeEventListener(WINDOW_EVENTS.roomChanged, handle);
}

export function onRoomStatus(listener: (status: RoomStatus) => void): () => void {
  const handle = (event: Event) => {
    const status = ROOM_STATUSES.find((known) => known === (event as CustomEvent).detail);
    if (status) listener(status);
  };
  window.addEventListener(WINDOW_EVENTS.roomStatus, handle);
  return () => window.removeEventListener(WINDOW_EVENTS.roomStatus, handle);
}

export interface InboxDecision {
  kind: 'timing' | 'reorder';
  requestId: string;
  decision: 'approve' | 'decline';
}

/** Asks the room bridge to carry out a decision (the Team requests panel and the card do this). */
export function requestDecision(detail: InboxDecision): void {
  window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.mediaInboxDecision, { detail }));
}

export function onDecisionRequested(listener: (decision: InboxDecision) => void): () => void {
  const handle = (event: Event) => {
    const detail = (event as CustomEvent).detail;
    if (!isRecord(detail) || typeof detail.requestId !== 'string') return;
    if ((detail.kind !== 'timing' && detail.kind !== 'reorder') || (detail.decision !== 'approve' && detail.decision !== 'decline')) return;
    listener({ kind: detail.kind, requestId: detail.requestId, decision: detail.decision });
  };
  window.addEventListener(WINDOW_EVENTS.mediaInboxDecision, handle);
  return () => window.removeEventListener(WINDOW_EVENTS.mediaInboxDecision, handle);
}
