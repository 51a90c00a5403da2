// The real internet relay (build/services/relay/tavrelin-relay) for browser
// tests: plain HTTP on loopback, checking room creation with a real account
// service started beside it.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { createServer } from 'node:net';
import { join, resolve } from 'node:path';

export const RELAY_BINARY =
  process.env.TAVRELIN_RELAY_BIN ?? resolve(__dirname, '..', '..', 'build', 'services', 'relay', 'tavrelin-relay');

export interface RunningRelay {
  url: string;
  stop(): Promise<void>;
}

/** A port that was free a moment ago. */
export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => ok(port));
    });
  });
}

export async function startRelay(options: {
  workDir: string;
  accountServiceUrl: string;
  publicKey: string;
  caFile: string;
}): Promise<RunningRelay> {
  if (!existsSync(RELAY_BINARY)) throw new Error(`No relay at ${RELAY_BINARY}: build the native side first.`);
  mkdirSync(options.workDir, { recursive: true });
  const port = await freePort();
  const configFile = join(options.workDir, 'relay.json');
  writeFileSync(
    configFile,
    JSON.stringify({
      listen_address: '127.0.0.1',
      port,
      relay_name: 'e2e',
      account_service_url: options.accountServiceUrl,
      account_service_public_key: options.publicKey,
      account_service_ca_file: options.caFile,
    }),
  );
  const child = spawn(RELAY_BINARY, ['--config', configFile], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => {
    log += chunk.toString();
  });
  await new Promise<void>((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`The relay did not start:\n${log}`)), 20_000);
    child.stderr.on('data', () => {
      if (log.includes('listening on')) {
        clearTimeout(timer);
        ok();
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`The relay stopped (${code}):\n${log}`));
    });
  });
  child.removeAllListeners('exit');
  return {
    url: `http://127.0.0.1:${port}`,
    stop: () =>
      new Promise((ok) => {
        if (child.exitCode !== null) return ok();
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}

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
