// Software updates in the real app: a stand-in feed on loopback over TLS
// (a throw-away authority the app trusts through SSL_CERT_FILE), packages
// signed in the test by the minisign tool with a key patched into a copy of
// the executable. The build's own executable is never replaced.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-update-work node --test tests/app/update.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, dataFolder, freePort, go, makeHome, repoRoot, screenshot, useDesktop, waitFor } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/app-update-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const settings = JSON.parse(readFileSync(path.join(repoRoot, 'config/build-settings.json'), 'utf8'));
const feedUrl = new URL(settings.updateFeedUrl);
assert.equal(feedUrl.hostname, 'localhost', 'the developer build looks for updates on this computer');

const xvfb = useDesktop(work, { monitors: [{ width: 1280, height: 800 }] });
const caDir = path.join(work, 'ca');
const keyDir = path.join(work, 'key');
const original = readFileSync(binary);

/** Replaces every occurrence of `from` by `to` (same length) in `bytes`. */
function patch(bytes, from, to) {
  assert.equal(from.length, to.length);
  const copy = Buffer.from(bytes);
  const needle = Buffer.from(from);
  let at = copy.indexOf(needle);
  assert.ok(at >= 0, `${from.slice(0, 24)}… is in the executable`);
  while (at >= 0) {
    Buffer.from(to).copy(copy, at);
    at = copy.indexOf(needle, at + needle.length);
  }
  return copy;
}

let trustedKey;
/** The executable as installed: the test's key in place of the build's. */
const installedBytes = () => patch(original, settings.updatePublicKey, trustedKey);
/** The package: the same, reporting version 0.9.0 natively. */
const packageBytes = () => patch(installedBytes(), '\u00000.1.0\u0000', '\u00000.9.0\u0000');

let server;
let routes = {};
before(() => {
  mkdirSync(keyDir, { recursive: true });
  execFileSync('bash', [path.join(repoRoot, 'tests/accounts/make_test_ca.sh'), caDir]);
  rmSync(path.join(keyDir, 'test.key'), { force: true });
  execFileSync('minisign', ['-G', '-W', '-f', '-p', path.join(keyDir, 'test.pub'), '-s', path.join(keyDir, 'test.key')]);
  trustedKey = readFileSync(path.join(keyDir, 'test.pub')).toString('base64');
  server = https.createServer(
    { key: readFileSync(path.join(caDir, 'server-key.pem')), cert: readFileSync(path.join(caDir, 'server.pem')) },
    (request, response) => {
      const route = routes[request.url];
      if (!route) {
        response.writeHead(404).end();
        return;
      }
      route(request, response);
    },
  );
  return new Promise((resolve) => server.listen(Number(feedUrl.port), '127.0.0.1', resolve));
});
after(() => new Promise((resolve) => (server ? server.close(resolve) : resolve())));

/** Signs `bytes` with the test key; answers the Base64 text of the .minisig file. */
function sign(bytes, name) {
  const file = path.join(keyDir, name);
  writeFileSync(file, bytes);
  execFileSync('minisign', ['-S', '-s', path.join(keyDir, 'test.key'), '-m', file, '-t', `tavrelin ${name}`]);
  return readFileSync(`${file}.minisig`).toString('base64');
}

function serveFeed(packagePath, signature) {
  routes[feedUrl.pathname] = (_request, response) => {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({
      version: '0.2.0',
      notes: 'Faster displays.\nFixes for rooms.',
      pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url: `https://localhost:${feedUrl.port}${packagePath}`, signature } },
    }));
  };
}

/** A copy of the app to update, in its own folder. */
function installCopy(name) {
  const folder = path.join(work, name);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const executable = path.join(folder, 'tavrelin');
  writeFileSync(executable, installedBytes());
  chmodSync(executable, 0o755);
  return executable;
}

async function launch(executable, home, port) {
  const app = new RealApp({ binary: executable, home, display: xvfb.display, port, extraEnv: { SSL_CERT_FILE: path.join(caDir, 'ca.pem') } });
  const page = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`) && !url.includes('/display'));
  await page.waitForUi();
  await page.seed({ 'tavrelin.tour.v1': 'complete' });
  await go(page, '/');
  return { app, page };
}

/** The process running `executable` that is not `exceptPid`, if any (found by its /proc entry). */
function processRunning(executable, exceptPid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === exceptPid) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, '') === executable) return Number(entry);
    } catch {
      /* gone or not ours */
    }
  }
  return null;
}

const text = 'document.body.innerText';
const clickIn = (dialogTestId, name) => `(() => {
  const root = document.querySelector('[data-testid="${dialogTestId}"]')?.closest('[role="dialog"],[role="alertdialog"]');
  const button = root && [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(name)});
  if (!button || button.disabled) return false;
  button.click();
  return true;
})()`;

describe('software updates in the real app', { timeout: 280_000 }, () => {
  test('the automatic prompt installs a signed update and restarts without a crash report', async () => {
    const executable = installCopy('install-ok');
    const pkg = packageBytes();
    routes = { '/packages/tavrelin': (_q, r) => r.writeHead(200, { 'content-length': pkg.length }).end(pkg) };
    serveFeed('/packages/tavrelin', sign(pkg, 'package-ok'));
    const home = makeHome(work);
    const port = await freePort();
    const { app, page } = await launch(executable, home, port);
    const firstRun = readFileSync(path.join(dataFolder(home), 'run-in-progress'), 'utf8');
    let restartedPid = null;
    try {
      await waitFor(() => page.evaluate(`${text}.includes('Tavrelin 0.2.0 is available')`), 'the automatic prompt', 20_000);
      assert.ok(await page.evaluate(`${text}.includes('Fixes for rooms.')`), 'the release notes are shown');
      await screenshot(xvfb.display, path.join(work, 'update-prompt.png'));
      await waitFor(() => page.evaluate(clickIn('update-prompt', 'Update now')), 'Update now');
      await app.waitForExit(60_000);
      restartedPid = await waitFor(() => processRunning(executable, app.pid), 'the restarted app', 30_000);
      assert.ok(readFileSync(executable).equals(pkg), 'the package replaced the installed executable');
      assert.deepEqual(readdirSync(path.dirname(executable)), ['tavrelin'], 'no staging file is left');

      // The restarted process cannot open DevTools on the port the old one
      // just left (its connections linger), so its own files tell: a new
      // run marker, the planned-restart marker consumed, no crash report.
      const folder = dataFolder(home);
      await waitFor(() => {
        const marker = path.join(folder, 'run-in-progress');
        return existsSync(marker) && readFileSync(marker, 'utf8') !== firstRun && !existsSync(path.join(folder, 'update-restart-planned'));
      }, 'the new run to start', 30_000);
      await new Promise((resolve) => setTimeout(resolve, 3000));
      assert.equal(processRunning(executable, app.pid), restartedPid, 'the new version keeps running');
      assert.equal(existsSync(path.join(folder, 'pending-crash-report.json')), false, 'the update restart is not taken for a crash');
    } finally {
      await app.kill();
      if (restartedPid) process.kill(restartedPid, 'SIGKILL');
    }
  });

  test('a failed download or a bad signature leaves no restart marker and the running version whole', async () => {
    const executable = installCopy('install-fails');
    const before = readFileSync(executable);
    const pkg = packageBytes();
    const home = makeHome(work);
    const { app, page } = await launch(executable, home, await freePort());
    try {
      const cases = [
        ['a missing package', () => serveFeed('/packages/missing', sign(pkg, 'package-missing'))],
        ['a flipped byte', () => {
          const damaged = Buffer.from(pkg);
          damaged[damaged.length >> 1] ^= 1;
          routes['/packages/damaged'] = (_q, r) => r.writeHead(200).end(damaged);
          serveFeed('/packages/damaged', sign(pkg, 'package-damaged'));
        }],
      ];
      // The automatic prompt comes first; "Later" hides it for this frame.
      routes = {};
      serveFeed('/packages/missing', sign(pkg, 'package-first'));
      await waitFor(() => page.evaluate(clickIn('update-prompt', 'Later')), 'the automatic prompt', 20_000);
      for (const [name, arrange] of cases) {
        routes = {};
        arrange();
        await waitFor(() => page.evaluate(`(() => { const b = [...document.querySelectorAll('aside button')].find((x) => x.title === 'Check for updates'); if (!b) return false; b.click(); return true; })()`), 'the sidebar button');
        await waitFor(() => page.evaluate(`${text}.includes('Tavrelin 0.2.0 is ready to install.')`), `the offer (${name})`, 20_000);
        await waitFor(() => page.evaluate(clickIn('update-check-dialog', 'Install and restart')), 'Install and restart');
        await waitFor(() => page.evaluate(`${text}.includes("Couldn't install the update. Check your internet connection and try again.")`), `the failure text (${name})`, 30_000);
        assert.equal(existsSync(path.join(dataFolder(home), 'update-restart-planned')), false, name);
        assert.ok(readFileSync(executable).equals(before), `the installed executable is unchanged (${name})`);
        await screenshot(xvfb.display, path.join(work, `update-failed-${cases.findIndex((c) => c[0] === name)}.png`));
        await waitFor(() => page.evaluate(clickIn('update-check-dialog', 'Later')), 'Later');
      }
    } finally {
      await app.kill();
    }
  });

  test('killed during the download, the next start shows no crash dialog and runs the old version', async () => {
    const executable = installCopy('install-killed');
    const before = readFileSync(executable);
    const pkg = packageBytes();
    const held = [];
    routes = {
      // Half the package, then nothing more: the download stays under way.
      '/packages/slow': (_q, r) => {
        r.writeHead(200, { 'content-length': pkg.length });
        r.write(pkg.subarray(0, pkg.length >> 1));
        held.push(r);
      },
    };
    serveFeed('/packages/slow', sign(pkg, 'package-slow'));
    const home = makeHome(work);
    const first = await launch(executable, home, await freePort());
    const marker = path.join(dataFolder(home), 'update-restart-planned');
    try {
      await waitFor(() => first.page.evaluate(clickIn('update-prompt', 'Update now')), 'Update now', 20_000);
      await waitFor(() => first.page.evaluate(`${text}.includes('Installing update…')`), 'the download under way', 20_000);
      assert.ok(existsSync(marker), 'the restart is marked before the download');
      await screenshot(xvfb.display, path.join(work, 'update-downloading.png'));
    } finally {
      first.page.close();
      await first.app.kill('SIGKILL');
      for (const r of held) r.destroy();
    }
    routes = {};
    const second = await launch(executable, home, await freePort());
    try {
      await new Promise((resolve) => setTimeout(resolve, 2000));
      assert.equal(await second.page.evaluate(`${text}.includes('Tavrelin closed unexpectedly')`), false, 'no crash dialog');
      assert.deepEqual(await second.page.call('get_pending_crash_report', {}), { ok: true, value: null });
      assert.equal(existsSync(marker), false, 'the marker was consumed');
      assert.ok(readFileSync(executable).equals(before), 'the old version is installed');
      assert.equal(processRunning(executable, -1), second.app.pid, 'the old version runs');
    } finally {
      await second.app.kill();
    }
  });
});
