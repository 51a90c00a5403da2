// An internet room in the real app: signed in against the account service on
// loopback, the operator starts a room from the Collaboration screen through
// the relay (tavrelin-relay) on loopback; a phone (Debian's Chromium) joins
// through the relay's join page with the link alone and asks for five more
// minutes; the operator approves from the Team requests panel; the timer
// moves once and both steps are logged; chat goes both ways; ending the room
// closes the phone's link.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/collaboration_internet.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { buildSettings } from '../accounts/run_service.mjs';
import { startRelay } from '../relay/run_relay.mjs';
import { APP_ORIGIN, RealApp, bodyText, clickButtonExpression, freePort, go, screenshot, waitFor } from './lib/real_app.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';
import { activityActions, approveOneRequest, chatBothWays, fillExpression, phoneShowsCountdown, runningTimer, signUpInApp, usePhoneBrowser } from './lib/collaboration_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/collaboration-internet-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const desktop = useAccountDesktop(work);
const phones = usePhoneBrowser(chromium);

describe('internet collaboration in the real app', { timeout: 280000 }, () => {
  // Started once the desktop (and its account service) is up.
  let relay;
  before(async () => {
    relay = await startRelay({
      workDir: path.join(work, 'relay'),
      accountServiceUrl: desktop.service.url,
      publicKey: buildSettings().accountServicePublicKey,
      caFile: path.join(work, 'ca', 'ca.pem'),
    });
  });
  after(async () => {
    await relay?.stop();
  });

  test('a phone joins through the relay, its request is approved once, chat flows both ways, and ending the room closes its link', async () => {
    const app = new RealApp({ binary, home: desktop.home, display: desktop.xvfb.display, port: await freePort() });
    const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
      await main.waitForUi();
      await main.seed({ 'tavrelin.tour.v1': 'complete', 'tavrelin.timer.v1': runningTimer('sc-app-internet') });
      const text = () => main.evaluate(bodyText);
      await signUpInApp(main);

      // Start an internet room through the relay on this computer.
      await go(main, '/collaboration');
      await until(async () => (await text()).includes('Secure relay URL'), 'the start form in internet mode');
      const relayField = `document.querySelector('input[type=url]').value`;
      assert.equal(await main.evaluate(relayField), buildSettings().relayServiceUrl, 'the built relay address is offered');

      // Addresses the app must not use, or cannot reach, leave no room behind.
      const refusals = [
        ['http://192.168.1.20:8444', 'cloud relay URL must use HTTPS'],
        [`http://127.0.0.1:${await freePort()}`, 'unable to reach the Tavrelin relay'],
        ['relay.example.org', 'invalid relay URL'],
      ];
      for (const [address, sentence] of refusals) {
        assert.equal(await main.evaluate(fillExpression('Secure relay URL', address)), true);
        await until(() => main.evaluate(clickButtonExpression('Start collaboration')), `starting through ${address}`);
        await until(async () => (await text()).includes(sentence), `"${sentence}" for ${address}`);
        assert.equal(await main.evaluate(`!!document.querySelector('[data-testid="room-pin"]')`), false);
      }

      assert.equal(await main.evaluate(fillExpression('Secure relay URL', relay.url)), true);
      assert.equal(await main.evaluate(clickButtonExpression('Start collaboration')), true);
      await until(async () => (await text()).includes('Chat online'), 'the room with its socket open', 45000);
      assert.equal(await main.evaluate(`document.querySelector('[data-testid="room-pin"]').textContent.trim()`), 'ANYWHERE');
      const link = (label) => main.evaluate(`document.querySelector('[data-testid="link-${label}"]')?.textContent.trim() ?? ''`);
      const lead = await link('Event Lead');
      assert.ok(lead.startsWith(`${relay.url}/r/e2e-`), `the event lead link is on the relay: ${lead}`);
      const quiz = new URL(await link('Quiz Coordinator'));
      assert.equal(quiz.searchParams.get('display'), 'countdown');
      assert.equal(quiz.searchParams.get('view'), 'quiz');
      assert.equal((await fetch(quiz)).status, 200, 'the quiz view of the audience link opens');
      await screenshot(desktop.xvfb.display, path.join(work, 'internet-room.png'));

      // The loopback link becomes a QR code under the app's content policy.
      assert.equal(
        await main.evaluate(`(() => {
          let box = document.querySelector('[data-testid="link-Event Lead"]');
          while (box && ![...box.querySelectorAll('button')].some((b) => b.textContent.trim() === 'QR code')) box = box.parentElement;
          const button = box && [...box.querySelectorAll('button')].find((b) => b.textContent.trim() === 'QR code');
          if (!button) return false;
          button.click();
          return true;
        })()`),
        true,
      );
      await until(() => main.evaluate(`(() => { const img = document.querySelector('[data-testid="share-qr"]'); return !!img && img.complete && img.naturalWidth > 0; })()`), 'the QR code drawn');
      assert.ok((await text()).includes('Anyone who scans this code receives this role’s access.'));
      await screenshot(desktop.xvfb.display, path.join(work, 'internet-qr.png'));
      assert.equal(await main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=dialog] button')].find((x) => x.textContent.trim() === 'Close'); if (!b) return false; b.click(); return true; })()`), true);
      await until(() => main.evaluate(`!document.querySelector('[data-testid="share-qr"]')`), 'the QR dialog closed');

      // The phone joins with the link alone and sees the operator's countdown.
      const phone = await phones.newPhone();
      const errors = [];
      phone.on('pageerror', (error) => errors.push(String(error)));
      await phone.goto(lead);
      await phone.getByText('Connected').waitFor();
      await phoneShowsCountdown(phone);

      // The console approves the phone's request from the Team requests panel.
      await approveOneRequest(main, phone, () => screenshot(desktop.xvfb.display, path.join(work, 'internet-request.png')));

      // Chat both ways.
      await chatBothWays(main, phone);

      // End the room: the phone is cut off and every link is gone.
      assert.equal(await main.evaluate(clickButtonExpression('End room')), true);
      await until(
        () => main.evaluate(`(() => { const dialog = document.querySelector('[role=alertdialog],[role=dialog]'); const b = dialog && [...dialog.querySelectorAll('button')].find((x) => x.textContent.trim() === 'End room'); if (!b) return false; b.click(); return true; })()`),
        'the end confirmation',
      );
      await until(async () => (await text()).includes('Start collaboration'), 'the start form again');
      await phone.getByText('Disconnected').waitFor();
      assert.equal((await fetch(lead)).status, 404, 'the event lead link is closed');
      assert.equal((await fetch(quiz)).status, 404, 'the audience link is closed');
      assert.ok((await main.evaluate(activityActions)).includes('Collaboration room ended'));
      await screenshot(desktop.xvfb.display, path.join(work, 'internet-ended.png'));
      assert.doesNotMatch(await text(), /Something went wrong/);
      assert.deepEqual(errors, []);
    } finally {
      await app.kill('SIGTERM');
    }
  });
});
