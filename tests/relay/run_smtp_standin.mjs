// Starts the tests' SMTP stand-in (build/tests/relay/smtp_standin) on
// loopback for the browser and real-app tests; every message it accepts is
// a JSON file in its folder ({ from, to, auth, data }).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const smtpStandInBinary = () =>
  process.env.TAVRELIN_SMTP_STANDIN_BIN ?? path.join(repoRoot, 'build/tests/relay/smtp_standin');

/** Starts the stand-in; resolves { url, port, messages(), waitForMessage(predicate, ms), stop() }. */
export async function startSmtpStandIn({ folder }) {
  const binary = smtpStandInBinary();
  if (!existsSync(binary)) throw new Error(`No SMTP stand-in at ${binary}: build the native tests first.`);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const child = spawn(binary, ['--folder', folder], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const port = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`The SMTP stand-in did not start:\n${log}`)), 10_000);
    child.stderr.on('data', (chunk) => {
      log += chunk.toString();
      const found = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (found) {
        clearTimeout(timer);
        ok(Number(found[1]));
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`The SMTP stand-in stopped (${code}):\n${log}`));
    });
  });
  child.removeAllListeners('exit');
  const messages = () =>
    readdirSync(folder)
      .filter((name) => name.endsWith('.json'))
      .sort((a, b) => Number.parseInt(a, 10) - Number.parseInt(b, 10))
      .map((name) => JSON.parse(readFileSync(path.join(folder, name), 'utf8')));
  return {
    port,
    url: `smtp://127.0.0.1:${port}`,
    messages,
    async waitForMessage(predicate, ms = 20_000) {
      const deadline = Date.now() + ms;
      while (Date.now() < deadline) {
        const found = messages().find(predicate);
        if (found) return found;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error(`No matching e-mail reached the SMTP stand-in within ${ms} ms (${messages().length} received).`);
    },
    stop: () =>
      new Promise((ok) => {
        if (child.exitCode !== null) return ok();
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}
