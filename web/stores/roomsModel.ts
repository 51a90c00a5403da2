// Timer rooms: standalone named countdowns that run beside the main timer.
// Each room holds its timer as an absolute end instant while running, so every
// window computes the same remaining time. Pure rules only; rooms.ts is the
// store around them.

import { winsOver } from './syncRules';

export const MAX_ROOMS = 8;
export const ROOM_NAME_MAX = 40;
export const ROOM_ID_MAX = 80;
export const DEFAULT_ROOM_NAME = 'Timer room';
export const DEFAULT_ROOM_SECONDS = 300;
export const MAX_ROOM_SECONDS = 86_400;
export const MAX_ROOM_ADJUST = 3600;
/** Remaining seconds at or under which a room turns amber. */
export const ROOM_AMBER_SECONDS = 120;

export interface RoomTimer {
  durationSeconds: number;
  storedRemaining: number;
  endsAt: number | null;
  started: boolean;
}

export interface TimerRoom {
  id: string;
  name: string;
  createdAt: number;
  timer: RoomTimer;
}

export interface RoomsState {
  revision: number;
  updatedAt: number;
  rooms: TimerRoom[];
}

export type RoomState = 'ready' | 'running' | 'paused' | 'overtime';
export type RoomColour = 'green' | 'amber' | 'red';

export function defaultRoomsState(): RoomsState {
  return { revision: 0, updatedAt: 0, rooms: [] };
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function roomRemaining(timer: RoomTimer, now: number): number {
  return timer.endsAt === null ? timer.storedRemaining : (timer.endsAt - now) / 1000;
}

/**
 * A stopped room is paused even past zero: it was paused in overtime and its
 * clock is frozen, so it must offer Resume and count as paused.
 */
export function roomState(timer: RoomTimer, now: number): RoomState {
  if (!timer.started) return 'ready';
  if (timer.endsAt === null) return 'paused';
  return roomRemaining(timer, now) <= 0 ? 'overtime' : 'running';
}

/** Rooms use fixed thresholds: red at or past zero (running or paused there), amber at two minutes or less. */
export function roomColour(timer: RoomTimer, now: number): RoomColour {
  const remaining = roomRemaining(timer, now);
  if (remaining <= 0) return 'red';
  return remaining <= ROOM_AMBER_SECONDS ? 'amber' : 'green';
}

export function isRoomActive(state: RoomState): boolean {
  return state === 'running' || state === 'overtime';
}

/** Whether any room has been started and not reset: such a room is in use, like a main timer that is not idle. */
export function anyRoomInUse(rooms: readonly TimerRoom[]): boolean {
  return rooms.some((room) => room.timer.started);
}

/** The card's main button: what it says and what it does for each state. */
export function roomPrimaryAction(state: RoomState): { label: 'Start' | 'Resume' | 'Pause'; action: 'start' | 'pause' } {
  if (isRoomActive(state)) return { label: 'Pause', action: 'pause' };
  return { label: state === 'paused' ? 'Resume' : 'Start', action: 'start' };
}

export function clampDuration(seconds: unknown): number {
  const n = isFiniteNumber(seconds) && seconds !== 0 ? seconds : DEFAULT_ROOM_SECONDS;
  return clamp(Math.round(n), 1, MAX_ROOM_SECONDS);
}

export function cleanRoomName(name: string): string {
  return name.trim().slice(0, ROOM_NAME_MAX).trim();
}

/** One stored or received room, repaired; null when it is not a room at all. */
export function normaliseRoom(value: unknown, now: number): TimerRoom | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.id !== 'string' || typeof v.name !== 'string' || typeof v.timer !== 'object' || v.timer === null) return null;
  const t = v.timer as Record<string, unknown>;
  const durationSeconds = clampDuration(t.durationSeconds);
  return {
    id: v.id.slice(0, ROOM_ID_MAX),
    name: cleanRoomName(v.name) || DEFAULT_ROOM_NAME,
    createdAt: isFiniteNumber(v.createdAt) ? v.createdAt : now,
    timer: {
      durationSeconds,
      storedRemaining: isFiniteNumber(t.storedRemaining) ? clamp(t.storedRemaining, -MAX_ROOM_SECONDS, MAX_ROOM_SECONDS) : durationSeconds,
      endsAt: isFiniteNumber(t.endsAt) ? t.endsAt : null,
      started: t.started === true,
    },
  };
}

/** The first eight valid rooms of a list; later entries with an id already seen are dropped. */
export function normaliseRooms(value: unknown, now: number): TimerRoom[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const rooms: TimerRoom[] = [];
  for (const entry of value.slice(0, MAX_ROOMS)) {
    const room = normaliseRoom(entry, now);
    if (!room || seen.has(room.id)) continue;
    seen.add(room.id);
    rooms.push(room);
  }
  return rooms;
}

function counter(value: unknown): number {
  return isFiniteNumber(value) ? value : 0;
}

/** The state read back from the mirror key at start-up. */
export function loadRoomsState(mirror: unknown, now: number): RoomsState {
  if (typeof mirror !== 'object' || mirror === null) return defaultRoomsState();
  const m = mirror as Record<string, unknown>;
  return { revision: counter(m.revision), updatedAt: counter(m.updatedAt), rooms: normaliseRooms(m.rooms, now) };
}

/**
 * A received state wins when it changed later than ours; at the same change
 * time the higher revision wins, and two states still equal after that are
 * settled by their content, so every window keeps the same one.
 */
export function acceptRoomsState(current: RoomsState, received: unknown, now: number): RoomsState | null {
  if (typeof received !== 'object' || received === null) return null;
  const r = received as Record<string, unknown>;
  if (!Array.isArray(r.rooms)) return null;
  const incoming: RoomsState = { revision: counter(r.revision), updatedAt: counter(r.updatedAt), rooms: normaliseRooms(r.rooms, now) };
  return winsOver(incoming, current, 'time-first') ? incoming : null;
}

/** The next committed state; its change time is always later than the last one. */
export function commitRooms(current: RoomsState, rooms: TimerRoom[], now: number): RoomsState {
  return { revision: current.revision + 1, updatedAt: Math.max(now, current.updatedAt + 1), rooms };
}

// ---------------------------------------------------------------------------
// Operations: each answers the new list, or null when nothing changes.

type RoomsChange = TimerRoom[] | null;

function changeRoom(rooms: readonly TimerRoom[], id: string, change: (room: TimerRoom) => TimerRoom | null): RoomsChange {
  const index = rooms.findIndex((r) => r.id === id);
  if (index < 0) return null;
  const changed = change(rooms[index]);
  if (!changed) return null;
  const next = rooms.slice();
  next[index] = changed;
  return next;
}

function readyTimer(durationSeconds: number): RoomTimer {
  return { durationSeconds, storedRemaining: durationSeconds, endsAt: null, started: false };
}

export function createRoomIn(rooms: readonly TimerRoom[], name: string, id: string, now: number): RoomsChange {
  const clean = cleanRoomName(name);
  if (rooms.length >= MAX_ROOMS || !clean) return null;
  return [...rooms, { id: id.slice(0, ROOM_ID_MAX), name: clean, createdAt: now, timer: readyTimer(DEFAULT_ROOM_SECONDS) }];
}

export function renameRoomIn(rooms: readonly TimerRoom[], id: string, name: string): RoomsChange {
  const clean = cleanRoomName(name);
  if (!clean) return null;
  return changeRoom(rooms, id, (room) => (room.name === clean ? null : { ...room, name: clean }));
}

export function setRoomDurationIn(rooms: readonly TimerRoom[], id: string, seconds: number): RoomsChange {
  if (!Number.isFinite(seconds)) return null;
  const duration = clamp(Math.round(seconds), 1, MAX_ROOM_SECONDS);
  return changeRoom(rooms, id, (room) => ({ ...room, timer: readyTimer(duration) }));
}

/**
 * Starts from the time the card shows: a ready room's stored time already
 * holds its duration plus any minutes added or taken before the start.
 */
export function startRoomIn(rooms: readonly TimerRoom[], id: string, now: number): RoomsChange {
  return changeRoom(rooms, id, (room) => {
    if (room.timer.endsAt !== null) return null;
    const t = roomRemaining(room.timer, now);
    return { ...room, timer: { ...room.timer, storedRemaining: t, endsAt: now + t * 1000, started: true } };
  });
}

export function pauseRoomIn(rooms: readonly TimerRoom[], id: string, now: number): RoomsChange {
  return changeRoom(rooms, id, (room) => {
    if (room.timer.endsAt === null) return null;
    const remaining = clamp(roomRemaining(room.timer, now), -MAX_ROOM_SECONDS, MAX_ROOM_SECONDS);
    return { ...room, timer: { ...room.timer, storedRemaining: remaining, endsAt: null } };
  });
}

export function resetRoomIn(rooms: readonly TimerRoom[], id: string): RoomsChange {
  return changeRoom(rooms, id, (room) => ({ ...room, timer: readyTimer(room.timer.durationSeconds) }));
}

export function adjustRoomIn(rooms: readonly TimerRoom[], id: string, seconds: number): RoomsChange {
  if (!Number.isFinite(seconds)) return null;
  const delta = clamp(Math.round(seconds), -MAX_ROOM_ADJUST, MAX_ROOM_ADJUST);
  return changeRoom(rooms, id, (room) => {
    const { timer } = room;
    if (timer.endsAt !== null) return { ...room, timer: { ...timer, endsAt: timer.endsAt + delta * 1000 } };
    const storedRemaining = clamp(timer.storedRemaining + delta, -MAX_ROOM_SECONDS, MAX_ROOM_SECONDS);
    return { ...room, timer: { ...timer, storedRemaining } };
  });
}

export function removeRoomFrom(rooms: readonly TimerRoom[], id: string): RoomsChange {
  return rooms.some((r) => r.id === id) ? rooms.filter((r) => r.id !== id) : null;
}
