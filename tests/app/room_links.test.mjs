// Internet display links in the real app: signed in against the account
// service on loopback, the operator makes a link for a timer room through the
// relay (tavrelin-relay over HTTPS at the built relay address, trusted through
// a throw-away authority); a second browser (Debian's Chromium) opens the link
// and follows the countdown as the app starts and pauses the room; End link
// makes the viewer's link stop working.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/room_links.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { buildSettings } from '../accounts/run_service.mjs';
import { startRelay } from '../relay/run_relay.mjs';
import { APP_ORIGIN, RealApp, bodyText, click, freePort, go, screenshot, waitFor } from './lib/real_app.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';
import { CHROMIUM_ARGS, signUpInApp } from './lib/collaboration_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/room-links-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const desktop = useAccountDesktop(work);
const RELAY_URL = new URL(buildSettings().relayServiceUrl);

function readyRoom(id, name, now = Date.now()) {
  return { id, name, createdAt: now, timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false } };
}

describe('internet display links in the real app', { timeout: 240000 }, () => {
  let relay;
  let viewerBrowser;
  before(async () => {
    const caDir = path.join(work, 'ca');
    relay = await startRelay({
      workDir: path.join(work, 'relay'),
      accountServiceUrl: desktop.service.url,
      publicKey: buildSettings().accountServicePublicKey,
      caFile: path.join(caDir, 'ca.pem'),
      port: Number(RELAY_URL.port || 443),
      tls: { certificate: path.join(caDir, 'server.pem'), privateKey: path.join(caDir, 'server-key.pem') },
    });
    // The viewer trusts the test authority through the desktop's NSS database.
    viewerBrowser = await chromium.launch({
      executablePath: process.env.TAVRELIN_CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_ARGS,
      env: { ...process.env, HOME: desktop.home },
    });
  });
  after(async () => {
    await viewerBrowser?.close();
    await relay?.stop();
  });

  test('a viewer follows a room through its link, and End link stops the link', async () => {
    const app = new RealApp({
      binary,
      home: desktop.home,
      display: desktop.xvfb.display,
      port: await freePort(),
      extraEnv: { SSL_CERT_FILE: path.join(work, 'ca', 'ca.pem') },
    });
    const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
      await main.waitForUi();
      await main.seed({
        'tavrelin.tour.v1': 'complete',
        'tavrelin.timer-rooms.v1': { revision: 1, updatedAt: Date.now(), rooms: [readyRoom('room-stage', 'Main stage')] },
      });
      const text = () => main.evaluate(bodyText);
      await signUpInApp(main);

      await go(main, '/rooms');
      await until(async () => (await text()).includes('Secure, read-only link for this room only. Expires after 12 hours.'), 'the Internet display box');
      assert.equal(await click(main, 'Create internet link'), true);
      const badge = `document.querySelector('[data-testid="link-connection"]')?.textContent ?? ''`;
      await until(async () => (await main.evaluate(badge)) === 'connected', 'the link connected', 45000);
      const link = await main.evaluate(`document.querySelector('[data-testid="link-url"]').textContent.trim()`);
      assert.ok(link.startsWith(`${RELAY_URL.origin}/r/e2e-`), `the link is on the relay: ${link}`);
      await main.evaluate(`document.querySelector('[data-testid="internet-display"]').scrollIntoView({ block: 'center' })`);
      await screenshot(desktop.xvfb.display, path.join(work, 'room-link-card.png'));

      const viewer = await (await viewerBrowser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
      const errors = [];
      viewer.on('pageerror', (error) => errors.push(String(error)));
      assert.equal((await viewer.goto(link)).status(), 200);
      const clock = async () => (await viewer.locator('#clock').textContent()) ?? '';
      await until(async () => (await viewer.locator('#item').textContent()) === 'Main stage', 'the room name on the viewer');
      await until(async () => (await clock()) === '5:00', 'the ready countdown on the viewer');
      assert.equal(await viewer.locator('#code').isVisible(), false, 'no room code is asked for');

      assert.equal(await click(main, 'Start'), true);
      await until(async () => /^4:5\d$/.test(await clock()), 'the running countdown on the viewer');
      await viewer.screenshot({ path: path.join(work, 'room-link-viewer.png') });
      assert.equal(await click(main, 'Pause'), true);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const paused = await clock();
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.equal(await clock(), paused, 'the paused room stands still on the viewer');

      assert.equal(await click(main, 'End link'), true);
      await until(async () => (await text()).includes('Create internet link'), 'the box without a link');
      await viewer.getByText('Disconnected').waitFor();
      const again = await (await viewerBrowser.newContext()).newPage();
      assert.equal((await again.goto(link)).status(), 404, 'the ended link no longer opens');
      assert.equal(await main.evaluate(`sessionStorage.getItem('tavrelin.room-display-links.v1')`), '[]');
      await screenshot(desktop.xvfb.display, path.join(work, 'room-link-ended.png'));
      assert.doesNotMatch(await text(), /Something went wrong/);
      assert.deepEqual(errors, []);
    } finally {
      await app.kill('SIGTERM');
    }
  });
});
