import { describe, expect, it } from 'vitest';
import { isPublishableSocketUrl, loadLinks, MAX_ROOM_LINKS, withConnection, withLink } from './linkRules';
import { relayRoom } from './testLinks';

const NOW = 1_800_000_000_000;

const stored = (patch: Record<string, unknown> = {}, descriptor: Record<string, unknown> = {}) => ({
  timerRoomId: 'room-a',
  descriptor: { ...relayRoom(), ...descriptor },
  createdAt: NOW - 1000,
  expiresAt: NOW + 60_000,
  connection: 'connected',
  ...patch,
});

describe('loading the saved links', () => {
  it.each([
    ['an expired link', stored({ expiresAt: NOW })],
    ['a link without a room id', stored({ timerRoomId: 7 })],
    ['a link with a text creation time', stored({ createdAt: '1700' })],
    ['a link without an expiry', stored({ expiresAt: undefined })],
    ['a local room', stored({}, { transport: 'local' })],
    ['a descriptor without a viewer link', stored({}, { observerUrl: null })],
    ['a descriptor without a socket address', stored({}, { mediaSocketUrl: 42 })],
    ['no descriptor at all', stored({ descriptor: null })],
  ])('drops %s', (_, entry) => {
    expect(loadLinks(JSON.stringify([entry, stored({ timerRoomId: 'room-b' })]), NOW).map((l) => l.timerRoomId)).toEqual(['room-b']);
  });

  it('keeps good links as saved but connecting again, at most eight, one per room', () => {
    const entries = [stored(), stored({ descriptor: relayRoom('dupe') })];
    for (let i = 0; i < 10; i += 1) entries.push(stored({ timerRoomId: `room-${i}` }));
    const links = loadLinks(JSON.stringify(entries), NOW);
    expect(links).toHaveLength(MAX_ROOM_LINKS);
    expect(links[0]).toEqual({ timerRoomId: 'room-a', descriptor: relayRoom(), createdAt: NOW - 1000, expiresAt: NOW + 60_000, connection: 'connecting' });
    expect(links.every((l) => l.connection === 'connecting')).toBe(true);
    expect(links.filter((l) => l.timerRoomId === 'room-a')).toHaveLength(1);
  });

  it.each([[null], ['not json'], ['{"timerRoomId":"room-a"}'], ['']])('reads %j as no links', (raw) => {
    expect(loadLinks(raw, NOW)).toEqual([]);
  });
});

describe('changing the list', () => {
  it('a new link replaces the room\'s old one and expires after the relay\'s lifetime', () => {
    const first = withLink([], 'room-a', relayRoom('old'), NOW);
    const connected = withConnection(first, 'room-a', 'connected')!;
    const next = withLink(withLink(connected, 'room-b', relayRoom('b'), NOW), 'room-a', relayRoom('new'), NOW + 5000);
    expect(next.map((l) => [l.timerRoomId, l.descriptor.sessionId, l.connection])).toEqual([
      ['room-b', 'b', 'connecting'],
      ['room-a', 'new', 'connecting'],
    ]);
    expect(next[1]).toMatchObject({ createdAt: NOW + 5000, expiresAt: NOW + 5000 + 43_200_000 });
  });

  it('a connection state that does not change, or of an unknown room, changes nothing', () => {
    const links = withLink([], 'room-a', relayRoom(), NOW);
    expect(withConnection(links, 'room-a', 'connecting')).toBeNull();
    expect(withConnection(links, 'room-z', 'connected')).toBeNull();
  });
});

describe('where the app may publish', () => {
  it.each([
    ['wss://relay.example.org/r/x/ws/m', true],
    ['wss://192.168.1.20:8444/r/x/ws/m', true],
    ['ws://127.0.0.1:8444/r/x/ws/m', true],
    ['ws://localhost:8444/r/x/ws/m', false],
    ['ws://relay.example.org/r/x/ws/m', false],
    ['ws://192.168.1.20:8444/r/x/ws/m', false],
    ['ws://127.0.0.1.evil.example/r/x', false],
    ['https://relay.example.org/r/x/ws/m', false],
    ['not a url', false],
  ])('%s → %s', (address, allowed) => {
    expect(isPublishableSocketUrl(address)).toBe(allowed);
  });
});
