// Starts the real internet relay (build/services/relay/tavrelin-relay) for the
// browser and real-app tests: plain HTTP on loopback, checking room creation
// with a real account service started beside it.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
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
 * Starts the relay; resolves { url, log, stop }. Plain HTTP on a free port
 * unless given a `port` and a TLS `certificate` and `privateKey`; then it
 * speaks HTTPS and names its links after `publicUrl`.
 */
export async function startRelay({ workDir, accountServiceUrl, publicKey, caFile, relayName = 'e2e', port: fixedPort, certificate, privateKey, publicUrl }) {
  const binary = relayBinary();
  if (!existsSync(binary)) throw new Error(`No relay at ${binary}: build the native side first.`);
  mkdirSync(workDir, { recursive: true });
  const port = fixedPort ?? (await freePort());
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
      ...(certificate ? { certificate, private_key: privateKey, public_url: publicUrl } : {}),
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
    url: certificate ? publicUrl : `http://127.0.0.1:${port}`,
    log: () => log,
    stop: () =>
      new Promise((ok) => {
        if (child.exitCode !== null) return ok();
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}
