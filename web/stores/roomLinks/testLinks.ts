// Relay rooms and timer rooms for the link tests.

import type { RoomDescriptor } from '../../collaboration/protocol';

export const relayRoom = (sessionId = 'e2e-room-1', socket = 'wss://relay.example.org/r/e2e-room-1/ws/m'): RoomDescriptor => ({
  transport: 'cloud',
  sessionId,
  port: 0,
  localAddress: 'https://relay.example.org',
  mediaUrl: `https://relay.example.org/r/${sessionId}/join/m`,
  protocolUrl: `https://relay.example.org/r/${sessionId}/join/p`,
  pastorUrl: `https://relay.example.org/r/${sessionId}/join/e`,
  observerUrl: `https://relay.example.org/r/${sessionId}/join/o?display=countdown`,
  expiresInSeconds: 43_200,
  pin: '',
  mediaSocketUrl: socket,
});
