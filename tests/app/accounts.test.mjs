// The real app signs up, out and in against the account service on
// loopback over HTTPS. The app's web engine trusts the test authority only
// through the NSS database of its HOME, as on a real Linux desktop; nothing
// turns certificate checks off.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/accounts.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, freePort, screenshot, waitFor } from './lib/real_app.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/accounts-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

// Clicks and typing inside the page, the way React sees real input.
const UI_HELPERS = `(() => {
  if (window.__ui) return true;
  const visible = (el) => el.offsetParent !== null;
  const byText = (selector, text) =>
    [...document.querySelectorAll(selector)].find((el) => visible(el) && el.textContent.trim() === text);
  window.__ui = {
    text: () => document.body.innerText,
    click: (text, selector = 'button') => {
      const el = byText(selector, text);
      if (!el) return false;
      el.click();
      return true;
    },
    fill: (label, value) => {
      const labelEl = [...document.querySelectorAll('label')].find((l) => visible(l) && l.textContent.trim().startsWith(label));
      const input = labelEl && (labelEl.control || labelEl.querySelector('input'));
      if (!input) return false;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    check: () => {
      const box = document.querySelector('[role=dialog] input[type=checkbox]');
      if (!box) return false;
      box.click();
      return true;
    },
  };
  return true;
})()`;

const desktop = useAccountDesktop(work);

describe('accounts in the real app', { timeout: 200000 }, () => {
  test('signs up, signs out and signs in again against the service on loopback', async () => {
    const app = new RealApp({ binary, home: desktop.home, display: desktop.xvfb.display, port: await freePort() });
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
      await main.waitForUi();
      await main.evaluate(`localStorage.setItem('tavrelin.tour.v1', 'complete'), setTimeout(() => location.assign('/settings'), 0), true`);
      await waitFor(() => main.evaluate(`location.pathname === '/settings' && document.readyState === 'complete'`), 'the settings page');
      await main.waitForUi();
      const ui = async (call) => {
        await main.evaluate(UI_HELPERS);
        return main.evaluate(`window.__ui.${call}`);
      };
      const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);
      const pageText = () => ui('text()');

      await until(async () => (await pageText()).includes('Tavrelin account'), 'the account card');
      assert.equal(await ui(`click('Sign in')`), true);
      await until(async () => (await pageText()).includes('Connect your account'), 'the sign-in dialog');
      assert.equal(await ui(`fill('Email', 'desk@example.org')`), true);
      assert.equal(await ui(`fill('Password', 'stage-ready-2026')`), true);
      assert.equal(await ui('check()'), true);
      assert.equal(await ui(`click('Create account')`), true);
      await until(async () => (await pageText()).includes('Signed in'), 'signed in', 45000);
      const session = JSON.parse(await main.evaluate(`localStorage.getItem('tavrelin.account.session.v1')`));
      assert.equal(session.email, 'desk@example.org');
      assert.equal(session.role, 'owner');
      assert.equal(session.organisationName, 'My workspace');
      assert.ok(!(await pageText()).includes(session.accessToken), 'the token is never shown');
      await screenshot(desktop.xvfb.display, path.join(work, 'app-signed-in.png'));

      assert.equal(await ui(`click('Sign out')`), true);
      await until(async () => (await pageText()).includes('Sign out of this account?'), 'the sign-out question');
      assert.equal(await main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=group] button')].find((x) => x.textContent === 'Sign out'); b.click(); return true; })()`), true);
      await until(async () => (await pageText()).includes('All local tools are available without an account'), 'signed out');
      assert.equal(await main.evaluate(`localStorage.getItem('tavrelin.account.session.v1')`), null);

      assert.equal(await ui(`click('Sign in')`), true);
      await until(async () => (await pageText()).includes('Connect your account'), 'the sign-in dialog again');
      assert.equal(await ui(`click('Sign in', '[role=radio]')`), true);
      await ui(`fill('Email', 'desk@example.org')`);
      await ui(`fill('Password', 'stage-ready-2026')`);
      assert.equal(await main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=dialog] button[type=submit]')][0]; b.click(); return true; })()`), true);
      await until(async () => (await pageText()).includes('Signed in'), 'signed in again', 45000);
      assert.doesNotMatch(desktop.service.log(), /stage-ready-2026|desk@example\.org/);
    } finally {
      await app.kill('SIGTERM');
    }
  });
});
