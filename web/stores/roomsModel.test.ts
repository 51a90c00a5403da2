import { describe, expect, it } from 'vitest';
import {
  acceptRoomsState,
  adjustRoomIn,
  createRoomIn,
  loadRoomsState,
  normaliseRoom,
  pauseRoomIn,
  removeRoomFrom,
  renameRoomIn,
  resetRoomIn,
  roomColour,
  roomPrimaryAction,
  roomRemaining,
  roomState,
  setRoomDurationIn,
  startRoomIn,
  type RoomTimer,
  type TimerRoom,
} from './roomsModel';

const NOW = 1_700_000_000_000;

function room(id: string, timer: Partial<RoomTimer> = {}): TimerRoom {
  return { id, name: id, createdAt: NOW, timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false, ...timer } };
}

function timerOf(rooms: TimerRoom[] | null, index = 0): RoomTimer {
  if (!rooms) throw new Error('expected a change');
  return rooms[index].timer;
}

describe('room state and colour', () => {
  it.each([
    ['not started', { started: false }, 'ready', 'green'],
    ['running', { started: true, endsAt: NOW + 200_000 }, 'running', 'green'],
    ['paused', { started: true, storedRemaining: 130 }, 'paused', 'green'],
    ['running at exactly zero', { started: true, endsAt: NOW }, 'overtime', 'red'],
    ['paused in overtime', { started: true, storedRemaining: -5 }, 'paused', 'red'],
    ['paused at exactly zero', { started: true, storedRemaining: 0 }, 'paused', 'red'],
    ['at 121 s', { started: true, endsAt: NOW + 121_000 }, 'running', 'green'],
    ['at 120 s', { started: true, endsAt: NOW + 120_000 }, 'running', 'amber'],
  ] as const)('%s', (_label, timer, state, colour) => {
    const t = room('r', timer).timer;
    expect(roomState(t, NOW)).toBe(state);
    expect(roomColour(t, NOW)).toBe(colour);
  });
});

describe('room operations', () => {
  it('creates at most eight rooms and refuses blank names', () => {
    const seven = Array.from({ length: 7 }, (_, i) => room(`r${i}`));
    const eight = createRoomIn(seven, `  ${'N'.repeat(50)} `, 'new', NOW)!;
    expect(eight).toHaveLength(8);
    expect(eight[7]).toEqual({ id: 'new', name: 'N'.repeat(40), createdAt: NOW, timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false } });
    expect(createRoomIn(eight, 'Ninth', 'x', NOW)).toBeNull();
    expect(createRoomIn(seven, '   ', 'x', NOW)).toBeNull();
  });

  it.each([
    ['a running room by 5000 s moves the end by an hour only', { started: true, endsAt: NOW + 10_000 }, 5000, { endsAt: NOW + 10_000 + 3_600_000 }],
    ['a paused room at -86,000 by -1000 stops at -86,400', { started: true, storedRemaining: -86_000 }, -1000, { storedRemaining: -86_400 }],
    ['a ready room adds to its remaining time', {}, 60, { storedRemaining: 360, started: false }],
    ['a fractional adjustment is rounded', { started: true, storedRemaining: 100 }, -59.6, { storedRemaining: 40 }],
  ])('adjust: %s', (_label, timer, seconds, expected) => {
    expect(timerOf(adjustRoomIn([room('r', timer)], 'r', seconds))).toMatchObject(expected);
  });

  it('start runs from the duration, resumes from the remaining time, and keeps counting in overtime', () => {
    expect(timerOf(startRoomIn([room('r')], 'r', NOW))).toEqual({ durationSeconds: 300, storedRemaining: 300, endsAt: NOW + 300_000, started: true });
    const resumed = timerOf(startRoomIn([room('r', { started: true, storedRemaining: 42 })], 'r', NOW));
    expect(resumed.endsAt).toBe(NOW + 42_000);
    const overtime = timerOf(startRoomIn([room('r', { started: true, storedRemaining: -30 })], 'r', NOW));
    expect(roomRemaining(overtime, NOW + 5000)).toBe(-35);
  });

  it('pause freezes the remaining time and does nothing when not running', () => {
    const paused = timerOf(pauseRoomIn([room('r', { started: true, endsAt: NOW + 90_500 })], 'r', NOW));
    expect(paused).toMatchObject({ storedRemaining: 90.5, endsAt: null, started: true });
    expect(pauseRoomIn([room('r')], 'r', NOW)).toBeNull();
  });

  it('setDuration on a running room stops it at the new full duration', () => {
    const t = timerOf(setRoomDurationIn([room('r', { started: true, endsAt: NOW + 5000 })], 'r', 599.6));
    expect(t).toEqual({ durationSeconds: 600, storedRemaining: 600, endsAt: null, started: false });
    expect(roomState(t, NOW)).toBe('ready');
    expect(timerOf(setRoomDurationIn([room('r')], 'r', 0)).durationSeconds).toBe(1);
    expect(timerOf(setRoomDurationIn([room('r')], 'r', 100_000)).durationSeconds).toBe(86_400);
  });

  it('reset, rename and remove', () => {
    expect(timerOf(resetRoomIn([room('r', { durationSeconds: 600, started: true, endsAt: NOW })], 'r'))).toEqual({
      durationSeconds: 600,
      storedRemaining: 600,
      endsAt: null,
      started: false,
    });
    expect(renameRoomIn([room('r')], 'r', ' Stage B ')![0].name).toBe('Stage B');
    expect(renameRoomIn([room('r')], 'r', '   ')).toBeNull();
    expect(removeRoomFrom([room('a'), room('b')], 'a')!.map((r) => r.id)).toEqual(['b']);
    expect(removeRoomFrom([room('a')], 'zzz')).toBeNull();
    expect(startRoomIn([room('a')], 'zzz', NOW)).toBeNull();
  });
});

describe('what the card buttons do, pressed in order', () => {
  type Press = 'primary' | '+1' | '-1' | 'reset' | 'wait61';
  // Each case: the presses on one card, then what the card shows and offers.
  it.each<[string, Partial<RoomTimer>, Press[], { state: string; remaining: number; button: string }]>([
    ['a ready 5 min room with +1 min twice starts at 7:00', {}, ['+1', '+1', 'primary'], { state: 'running', remaining: 420, button: 'Pause' }],
    ['a ready room with -1 min starts at 4:00', {}, ['-1', 'primary'], { state: 'running', remaining: 240, button: 'Pause' }],
    ['pausing in overtime offers Resume and stays frozen', { durationSeconds: 60, storedRemaining: 60 }, ['primary', 'wait61', 'primary', 'wait61'], { state: 'paused', remaining: -1, button: 'Resume' }],
    ['resuming from overtime keeps counting up', { durationSeconds: 60, storedRemaining: 60 }, ['primary', 'wait61', 'primary', 'primary', 'wait61'], { state: 'overtime', remaining: -62, button: 'Pause' }],
    ['reset after adjusting returns to the chosen duration', {}, ['+1', 'reset'], { state: 'ready', remaining: 300, button: 'Start' }],
  ])('%s', (_label, timer, presses, expected) => {
    let rooms: TimerRoom[] = [room('r', timer)];
    let now = NOW;
    for (const press of presses) {
      if (press === 'wait61') {
        now += 61_000;
        continue;
      }
      const t = rooms[0].timer;
      const change =
        press === '+1' ? adjustRoomIn(rooms, 'r', 60)
        : press === '-1' ? adjustRoomIn(rooms, 'r', -60)
        : press === 'reset' ? resetRoomIn(rooms, 'r')
        : roomPrimaryAction(roomState(t, now)).action === 'pause' ? pauseRoomIn(rooms, 'r', now)
        : startRoomIn(rooms, 'r', now);
      expect(change, `press ${press}`).not.toBeNull();
      rooms = change!;
    }
    const t = rooms[0].timer;
    expect(roomState(t, now)).toBe(expected.state);
    expect(roomRemaining(t, now)).toBe(expected.remaining);
    expect(roomPrimaryAction(roomState(t, now)).label).toBe(expected.button);
  });

  it('Start on a room that already runs changes nothing', () => {
    expect(startRoomIn([room('r', { started: true, endsAt: NOW + 5000 })], 'r', NOW)).toBeNull();
  });
});

describe('loading and receiving rooms', () => {
  it('normalises each room and drops the invalid ones', () => {
    expect(normaliseRoom({ id: 'x', name: 'n' }, NOW)).toBeNull();
    expect(normaliseRoom({ id: 1, name: 'n', timer: {} }, NOW)).toBeNull();
    const r = normaliseRoom({ id: 'i'.repeat(90), name: '   ', timer: { durationSeconds: 0, storedRemaining: 'x', endsAt: '5', started: 1 } }, NOW)!;
    expect(r).toEqual({ id: 'i'.repeat(80), name: 'Timer room', createdAt: NOW, timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false } });
    const big = normaliseRoom({ id: 'b', name: 'B', createdAt: 5, timer: { durationSeconds: 99_999.4, storedRemaining: -100_000, endsAt: 77, started: true } }, NOW)!;
    expect(big.timer).toEqual({ durationSeconds: 86_400, storedRemaining: -86_400, endsAt: 77, started: true });
  });

  it('keeps only the first eight rooms of the mirror', () => {
    const mirror = { revision: 3, updatedAt: 9, rooms: Array.from({ length: 10 }, (_, i) => room(`r${i}`)) };
    const state = loadRoomsState(mirror, NOW);
    expect(state.rooms.map((r) => r.id)).toEqual(['r0', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6', 'r7']);
    expect(state.revision).toBe(3);
    expect(loadRoomsState('junk', NOW).rooms).toEqual([]);
  });

  it.each([
    ['a later state', 101, 1, true],
    ['a state of the same time and a higher revision', 100, 6, true],
    ['a state of the same time and a lower revision', 100, 4, false],
    ['an older state', 99, 9, false],
  ])('accepts %s: %s', (_label, updatedAt, revision, accepted) => {
    const current = { revision: 5, updatedAt: 100, rooms: [] };
    expect(acceptRoomsState(current, { revision, updatedAt, rooms: [room('r')] }, NOW) !== null).toBe(accepted);
  });

  it('two windows that changed rooms at the same instant end with the same rooms', () => {
    const a = { revision: 5, updatedAt: 100, rooms: [normaliseRoom(room('a'), NOW)!] };
    const b = { revision: 5, updatedAt: 100, rooms: [normaliseRoom(room('b'), NOW)!] };
    const aTakes = acceptRoomsState(a, b, NOW);
    const bTakes = acceptRoomsState(b, a, NOW);
    expect(aTakes ?? a).toEqual(bTakes ?? b);
  });

  it('ignores a received state without a rooms array', () => {
    expect(acceptRoomsState({ revision: 0, updatedAt: 0, rooms: [] }, { updatedAt: 5 }, NOW)).toBeNull();
  });
});
