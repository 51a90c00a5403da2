// Starts the real account service (build/services/accounts/tavrelin-accounts)
// for the browser and real-app tests: a test certificate authority trusted by
// the given HOME's NSS database, a SQLite database in `workDir`, the public
// key and address the UI was built with (config/build-settings.json).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, '../..');

export function buildSettings() {
  return JSON.parse(readFileSync(path.join(repoRoot, 'config/build-settings.json'), 'utf8'));
}

export const serviceBinary = () =>
  process.env.TAVRELIN_ACCOUNTS_BIN ?? path.join(repoRoot, 'build/services/accounts/tavrelin-accounts');

/**
 * Makes (once per folder) the test authority and adds it to `trustHome`'s
 * NSS database, which Chromium and Qt WebEngine read on Linux.
 */
export function trustTestAuthority(caDir, trustHome) {
  execFileSync(path.join(here, 'make_test_ca.sh'), [caDir], { env: { ...process.env, TRUST_HOME: trustHome }, stdio: 'ignore' });
}

/**
 * Starts the service; resolves { url, stop }. `origins` are the browser
 * origins it accepts. The port comes from the built address unless given.
 */
export async function startAccountService({ workDir, caDir, origins, port, signInAttempts = 50 }) {
  mkdirSync(workDir, { recursive: true });
  const settings = buildSettings();
  const url = new URL(settings.accountServiceUrl);
  const config = {
    listen_address: '127.0.0.1',
    port: port ?? Number(url.port || 443),
    certificate: path.join(caDir, 'server.pem'),
    private_key: path.join(caDir, 'server-key.pem'),
    database: `sqlite:${path.join(workDir, 'accounts.db')}`,
    public_key: settings.accountServicePublicKey,
    allowed_origins: origins,
    sign_in_attempts: signInAttempts,
    recovery_redirect_prefix: `${settings.productSiteUrl}/account/reset-password`,
    mail_outbox: workDir,
  };
  const configFile = path.join(workDir, 'accounts.json');
  writeFileSync(configFile, JSON.stringify(config, null, 2));
  const child = spawn(serviceBinary(), ['--config', configFile], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => {
    log += chunk.toString();
  });
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`The account service did not start:\n${log}`)), 20_000);
    const check = () => {
      if (log.includes('listening on')) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stderr.on('data', check);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`The account service stopped (${code}):\n${log}`));
    });
  });
  child.removeAllListeners('exit');
  return {
    url: `${url.protocol}//${url.hostname}:${config.port}`,
    log: () => log,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}
