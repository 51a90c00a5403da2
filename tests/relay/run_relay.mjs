// Starts the real internet relay (build/services/relay/tavrelin-relay) for the
// browser and real-app tests: plain HTTP on loopback, checking room creation
// with a real account service started beside it.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const relayBinary = () =>
  process.env.TAVRELIN_RELAY_BIN ?? path.join(repoRoot, 'build/services/relay/tavrelin-relay');

/** A port that was free a moment ago. */
export function freePort() {
  return new Promise((ok, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => ok(port));
    });
  });
}

/**
 * Starts the relay; resolves { url, log, stop }. With `tls` ({ certificate,
 * privateKey }) it speaks https on `port` and its address is
 * https://localhost:<port>. `smtpUrl` and `mailFrom` turn on invitation
 * e-mails; `allowedOrigins` are the browser origins that may send them.
 */
export async function startRelay({
  workDir,
  accountServiceUrl,
  publicKey,
  caFile,
  relayName = 'e2e',
  port: wantedPort,
  tls,
  smtpUrl,
  mailFrom = 'invitations@tavrelin.test',
  allowedOrigins,
}) {
  const binary = relayBinary();
  if (!existsSync(binary)) throw new Error(`No relay at ${binary}: build the native side first.`);
  mkdirSync(workDir, { recursive: true });
  const port = wantedPort ?? (await freePort());
  const configFile = path.join(workDir, 'relay.json');
  writeFileSync(
    configFile,
    JSON.stringify({
      listen_address: '127.0.0.1',
      port,
      relay_name: relayName,
      account_service_url: accountServiceUrl,
      account_service_public_key: publicKey,
      account_service_ca_file: caFile,
      ...(tls ? { certificate: tls.certificate, private_key: tls.privateKey, public_url: `https://localhost:${port}` } : {}),
      ...(smtpUrl ? { smtp_url: smtpUrl, mail_from: mailFrom } : {}),
      ...(allowedOrigins ? { allowed_origins: allowedOrigins } : {}),
    }),
  );
  const child = spawn(binary, ['--config', configFile], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => {
    log += chunk.toString();
  });
  await new Promise((ok, fail) => {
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
    url: tls ? `https://localhost:${port}` : `http://127.0.0.1:${port}`,
    log: () => log,
    stop: () =>
      new Promise((ok) => {
        if (child.exitCode !== null) return ok();
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}

/** One JSON POST to the account service, trusting only the test authority; resolves { status, body }. */
export function accountCall(serviceUrl, caFile, publicKey, path, body, token = '') {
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
