import { describe, expect, it } from 'vitest';
import { inviteText, isShareableQrUrl, shareLinks } from './shareLinks';
import type { RoomDescriptor } from './protocol';

const LOCAL: RoomDescriptor = {
  transport: 'local',
  sessionId: 's',
  port: 4100,
  localAddress: '192.168.1.20',
  mediaUrl: 'http://192.168.1.20:4100/join/m',
  protocolUrl: 'http://192.168.1.20:4100/join/p',
  pastorUrl: 'http://192.168.1.20:4100/join/e',
  observerUrl: 'http://192.168.1.20:4100/join/o',
  expiresInSeconds: 43_200,
  pin: '482913',
  mediaSocketUrl: 'ws://192.168.1.20:4100/ws/m',
};
const CLOUD: RoomDescriptor = { ...LOCAL, transport: 'cloud', pin: '', port: 0, localAddress: 'https://relay.example.org', observerUrl: 'https://relay.example.org/observer?room=r1&token=t' };

describe('QR links', () => {
  it.each([
    ['https://relay.example.org/join?room=1', true],
    ['http://127.0.0.1:4100/join/abc', true],
    ['http://localhost:4100/join/abc', true],
    ['http://192.168.1.20:4100/join/abc', false],
    ['http://localhost.evil.example/join', false],
    ['javascript:alert(1)', false],
    ['ws://127.0.0.1/ws', false],
    ['not a url', false],
  ])('%s → %s', (url, accepted) => {
    expect(isShareableQrUrl(url)).toBe(accepted);
  });
});

describe('links and invitations', () => {
  it('a local room offers no quiz link; a cloud room adds view=quiz to the observer link', () => {
    expect(shareLinks(LOCAL).map((link) => link.label)).toEqual(['Event Lead', 'Coordinator', 'Operator', 'Audience Display']);
    const quiz = shareLinks(CLOUD).find((link) => link.label === 'Quiz Coordinator');
    expect(quiz?.url).toBe('https://relay.example.org/observer?room=r1&token=t&view=quiz');
  });

  it.each([
    [LOCAL, 'Tavrelin Event Lead invitation\n\nOpen this link to join the event team:\nU\nRoom code: 482913\n\nKeep this invitation private.'],
    [CLOUD, 'Tavrelin Event Lead invitation\n\nOpen this link to join the event team:\nU\n\nKeep this invitation private.'],
  ])('invite text for a %s room', (room, expected) => {
    expect(inviteText('Event Lead', 'U', room)).toBe(expected);
  });
});
