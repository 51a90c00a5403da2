import { describe, expect, it } from 'vitest';
import {
  COLLABORATION_MESSAGE_TYPES,
  createCollaborationEnvelope,
  isAccessRevokedControl,
  isCollaborationEnvelope,
} from './protocol';

const SESSION = '0123456789abcdef0123456789abcdef';
const DEVICE = '67e55044-10b1-426f-9247-bb680e5fe0c8';

function valid(): Record<string, unknown> {
  return JSON.parse(JSON.stringify(createCollaborationEnvelope(SESSION, DEVICE, { type: 'heartbeat' }, 1_700_000_000_000)));
}

describe('createCollaborationEnvelope', () => {
  it('stamps the marker, version, a fresh hyphenated message id and the time', () => {
    const a = createCollaborationEnvelope(SESSION, DEVICE, { type: 'request-snapshot' }, 42);
    const b = createCollaborationEnvelope(SESSION, DEVICE, { type: 'request-snapshot' }, 42);
    expect(a).toMatchObject({
      morvanta: 'collaboration',
      protocolVersion: 1,
      sessionId: SESSION,
      senderDeviceId: DEVICE,
      sentAtMs: 42,
      payload: { type: 'request-snapshot' },
    });
    expect(a.messageId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(a.messageId).not.toBe(b.messageId);
    expect(isCollaborationEnvelope(a)).toBe(true);
  });

  it('uses the current time when none is given', () => {
    const before = Date.now();
    const envelope = createCollaborationEnvelope(SESSION, DEVICE, { type: 'heartbeat' });
    expect(envelope.sentAtMs).toBeGreaterThanOrEqual(before);
    expect(envelope.sentAtMs).toBeLessThanOrEqual(Date.now());
  });
});

describe('isCollaborationEnvelope', () => {
  it('accepts every one of the fourteen types', () => {
    for (const type of COLLABORATION_MESSAGE_TYPES) {
      expect(isCollaborationEnvelope({ ...valid(), payload: { type } }), type).toBe(true);
    }
  });

  const spoiled: Array<[string, (e: Record<string, unknown>) => unknown]> = [
    ['not an object', () => 'collaboration'],
    ['null', () => null],
    ['an array', (e) => [e]],
    ['other marker', (e) => ({ ...e, morvanta: 'control' })],
    ['version as text', (e) => ({ ...e, protocolVersion: '1' })],
    ['version 2', (e) => ({ ...e, protocolVersion: 2 })],
    ['short message id', (e) => ({ ...e, messageId: '1234567' })],
    ['session id not text', (e) => ({ ...e, sessionId: 12345678 })],
    ['short sender', (e) => ({ ...e, senderDeviceId: 'abc' })],
    ['time as text', (e) => ({ ...e, sentAtMs: '1700000000000' })],
    ['time not finite', (e) => ({ ...e, sentAtMs: Number.POSITIVE_INFINITY })],
    ['time NaN', (e) => ({ ...e, sentAtMs: Number.NaN })],
    ['payload missing', (e) => ({ ...e, payload: undefined })],
    ['payload an array', (e) => ({ ...e, payload: ['snapshot'] })],
    ['unknown type', (e) => ({ ...e, payload: { type: 'chat' } })],
    ['type not text', (e) => ({ ...e, payload: { type: 3 } })],
  ];
  it.each(spoiled)('refuses %s', (_name, spoil) => {
    expect(isCollaborationEnvelope(spoil(valid()))).toBe(false);
  });

  it('accepts exactly eight characters for the identifiers', () => {
    expect(isCollaborationEnvelope({ ...valid(), messageId: '12345678', sessionId: 'abcdefgh', senderDeviceId: 'device-1' })).toBe(true);
  });
});

describe('isAccessRevokedControl', () => {
  it('recognises only the revocation notice', () => {
    expect(isAccessRevokedControl({ morvanta: 'control', type: 'access-revoked', deviceId: DEVICE })).toBe(true);
    expect(isAccessRevokedControl({ morvanta: 'control', type: 'access-revoked' })).toBe(false);
    expect(isAccessRevokedControl(valid())).toBe(false);
  });
});
