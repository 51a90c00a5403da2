// The real internet relay (build/services/relay/tavrelin-relay) for browser
// tests: plain HTTP on loopback, checking room creation with a real account
// service started beside it.

import { readFileSync } from 'node:fs';
import { request } from 'node:https';

export { freePort, startRelay, type RunningRelay } from '../../tests/relay/run_relay.mjs';

/** One JSON call to the account service, trusting only the test authority. */
export function accountCall(
  serviceUrl: string,
  caFile: string,
  publicKey: string,
  path: string,
  body: unknown,
  token = '',
): Promise<{ status: number; body: any }> {
  const text = JSON.stringify(body);
  return new Promise((ok, fail) => {
    const call = request(
      `${serviceUrl}${path}`,
      {
        method: 'POST',
        ca: readFileSync(caFile),
        headers: {
          apikey: publicKey,
          'content-type': 'application/json',
          'content-length': Buffer.byteLength(text),
          ...(token ? { authorization: `Bearer ${token}` } : {}),
        },
      },
      (response) => {
        let received = '';
        response.on('data', (chunk) => {
          received += chunk.toString();
        });
        response.on('end', () => ok({ status: response.statusCode ?? 0, body: received ? JSON.parse(received) : null }));
      },
    );
    call.on('error', fail);
    call.end(text);
  });
}
