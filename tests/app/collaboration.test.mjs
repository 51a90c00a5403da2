// Collaboration in the real app: signed in against the account service on
// loopback, the operator starts a local room from the Collaboration screen;
// a phone (Debian's Chromium) joins through the join page with the PIN and
// asks for five more minutes; the operator approves from the Team requests
// panel; the timer moves once and both steps are logged; chat goes both
// ways; revoking the phone cuts it off.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/collaboration.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { APP_ORIGIN, RealApp, bodyText, clickButtonExpression, freePort, go, screenshot, waitFor } from './lib/real_app.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';
import { approveOneRequest, chatBothWays, phoneShowsCountdown, runningTimer, signUpInApp, usePhoneBrowser } from './lib/collaboration_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/collaboration-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const desktop = useAccountDesktop(work);
const phones = usePhoneBrowser(chromium);

describe('collaboration in the real app', { timeout: 280000 }, () => {
  test('a phone joins a local room, its request is approved once from the console, chat flows both ways, and revoking cuts it off', async () => {
    const app = new RealApp({ binary, home: desktop.home, display: desktop.xvfb.display, port: await freePort() });
    const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
      await main.waitForUi();
      await main.seed({ 'tavrelin.tour.v1': 'complete', 'tavrelin.timer.v1': runningTimer('sc-app-collab') });
      const text = () => main.evaluate(bodyText);

      // Without an account the screen is locked.
      await go(main, '/collaboration');
      await until(async () => (await text()).includes('Sign in to use this feature'), 'the locked screen');

      // Sign up against the account service on loopback.
      await signUpInApp(main);

      // Start a local room from the screen.
      await go(main, '/collaboration');
      await until(async () => (await text()).includes('Start collaboration'), 'the start form');
      assert.equal(await main.evaluate(clickButtonExpression('Offline fallback')), true);
      assert.equal(await main.evaluate(clickButtonExpression('Start collaboration')), true);
      await until(async () => (await text()).includes('Chat online'), 'the room with its socket open');
      const pin = await main.evaluate(`document.querySelector('[data-testid="room-pin"]').textContent.trim()`);
      assert.match(pin, /^\d{6}$/);
      const lead = new URL(await main.evaluate(`document.querySelector('[data-testid="link-Event Lead"]').textContent.trim()`));
      lead.hostname = '127.0.0.1';
      await screenshot(desktop.xvfb.display, path.join(work, 'collaboration-room.png'));

      // The phone joins with the PIN and sees the operator's countdown.
      const phone = await phones.newPhone();
      await phone.goto(lead.toString());
      await phone.getByLabel('Room code').fill(pin);
      await phone.getByRole('button', { name: 'Join room' }).click();
      await phone.getByText('Connected').waitFor();
      await phoneShowsCountdown(phone);

      // The console approves the phone's request from the Team requests panel.
      await approveOneRequest(main, phone, () => screenshot(desktop.xvfb.display, path.join(work, 'collaboration-request.png')));

      // Chat both ways.
      await chatBothWays(main, phone);

      // Revoke the phone from the device list: the summary counts one device fewer.
      const summaryCount = `Number((document.querySelector('[data-testid="connection-summary"]')?.textContent ?? '').match(/^(\\d+) authenticated devices?$/)?.[1] ?? NaN)`;
      const counted = await until(() => main.evaluate(`(() => { const n = ${summaryCount}; return n >= 1 ? n : false; })()`), 'the connection summary');
      await until(
        () => main.evaluate(`(() => { const list = document.querySelector('[data-testid="device-list"]'); const b = list && [...list.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Revoke'); if (!b) return false; b.click(); return true; })()`),
        'the phone in the device list',
      );
      await until(() => main.evaluate(`(() => { const b = [...document.querySelectorAll('[data-testid="device-list"] button')].find((x) => x.textContent.trim() === 'Revoke' && x.closest('[role=group],div')?.textContent.includes('It will lose access')); if (!b) return false; b.click(); return true; })()`), 'the revoke confirmation');
      await phone.getByText('Access revoked').waitFor();
      await until(() => main.evaluate(`${summaryCount} === ${counted - 1}`), 'the summary without the phone');
      await screenshot(desktop.xvfb.display, path.join(work, 'collaboration-revoked.png'));
      assert.doesNotMatch(await text(), /Something went wrong/);
    } finally {
      await app.kill('SIGTERM');
    }
  });
});
