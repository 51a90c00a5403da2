import { describe, expect, it } from 'vitest';
import { replacementRelayUrl } from './relayConfig';

describe('replacementRelayUrl', () => {
  it.each([
    ['a cloud room stays on its own relay, whatever the field says', { transport: 'cloud', localAddress: 'https://relay.church.example' }, 'https://localhost:8444', 'https://relay.church.example'],
    ['a loopback relay is kept as given', { transport: 'cloud', localAddress: ' http://127.0.0.1:47010 ' }, '', 'http://127.0.0.1:47010'],
    ['a cloud room without an address falls back to the typed relay', { transport: 'cloud', localAddress: '' }, ' https://typed.example ', 'https://typed.example'],
    ['a local room uses the typed relay', { transport: 'local', localAddress: 'http://192.168.1.20:8123' }, 'https://typed.example', 'https://typed.example'],
  ] as const)('%s', (_name, room, typed, expected) => {
    expect(replacementRelayUrl(room, typed)).toBe(expected);
  });
});
