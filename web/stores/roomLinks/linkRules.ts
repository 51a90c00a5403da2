// Internet display links of timer rooms: the record kept in the window's
// session storage and the rules for reading, replacing and publishing it.
// Pure functions only; linkStore.ts and publisher.ts are built on them.

import { isRecord } from '../../formats/records';
import type { RoomDescriptor } from '../../collaboration/protocol';
import { readRoomDescriptor } from '../collaboration/currentRoom';

export const MAX_ROOM_LINKS = 8;
/** Wait before connecting again after the relay socket closed. */
export const RECONNECT_DELAY_MS = 2_000;
/** How often every open link receives the room's timer. */
export const SNAPSHOT_INTERVAL_MS = 1_000;
/** Time the "session-ended" notice gets on the wire before its socket closes. */
export const END_CLOSE_DELAY_MS = 100;

export type LinkConnection = 'connecting' | 'connected' | 'reconnecting' | 'unavailable';

export interface RoomDisplayLink {
  timerRoomId: string;
  descriptor: RoomDescriptor;
  createdAt: number;
  expiresAt: number;
  connection: LinkConnection;
}

/** A stored descriptor this feature can publish to: a relay room with a viewer link and a socket. */
function readCloudDescriptor(value: unknown): RoomDescriptor | null {
  if (!isRecord(value) || value.transport !== 'cloud') return null;
  if (typeof value.observerUrl !== 'string' || typeof value.mediaSocketUrl !== 'string') return null;
  return readRoomDescriptor(value);
}

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/**
 * The links saved in this window, read back after a reload: unexpired,
 * well-formed relay links only, one per room, at most eight, each
 * connecting afresh. Anything unreadable gives no links.
 */
export function loadLinks(raw: string | null, now: number): RoomDisplayLink[] {
  if (raw === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const links: RoomDisplayLink[] = [];
  for (const entry of value) {
    if (links.length >= MAX_ROOM_LINKS) break;
    if (!isRecord(entry) || typeof entry.timerRoomId !== 'string') continue;
    if (!isFiniteNumber(entry.createdAt) || !isFiniteNumber(entry.expiresAt) || entry.expiresAt <= now) continue;
    if (links.some((link) => link.timerRoomId === entry.timerRoomId)) continue;
    const descriptor = readCloudDescriptor(entry.descriptor);
    if (!descriptor) continue;
    links.push({ timerRoomId: entry.timerRoomId, descriptor, createdAt: entry.createdAt, expiresAt: entry.expiresAt, connection: 'connecting' });
  }
  return links;
}

/** The list with the room's link replaced by a new one, connecting, placed last; the oldest links give way past eight. */
export function withLink(links: readonly RoomDisplayLink[], timerRoomId: string, descriptor: RoomDescriptor, now: number): RoomDisplayLink[] {
  const link: RoomDisplayLink = {
    timerRoomId,
    descriptor,
    createdAt: now,
    expiresAt: now + descriptor.expiresInSeconds * 1000,
    connection: 'connecting',
  };
  const others = links.filter((l) => l.timerRoomId !== timerRoomId);
  return [...others, link].slice(-MAX_ROOM_LINKS);
}

/** The list with one link's connection state changed; null when nothing changes. */
export function withConnection(links: readonly RoomDisplayLink[], timerRoomId: string, connection: LinkConnection): RoomDisplayLink[] | null {
  const index = links.findIndex((l) => l.timerRoomId === timerRoomId);
  if (index < 0 || links[index].connection === connection) return null;
  const next = links.slice();
  next[index] = { ...links[index], connection };
  return next;
}

export const linkExpired = (link: RoomDisplayLink, now: number): boolean => link.expiresAt <= now;

/**
 * Whether the app may publish to this socket address: only over the secure
 * WebSocket scheme, except to a relay on this computer at 127.0.0.1.
 */
export function isPublishableSocketUrl(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol === 'wss:') return true;
  return url.protocol === 'ws:' && url.hostname === '127.0.0.1';
}
