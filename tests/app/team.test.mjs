// Team access in the real app: the owner, signed in against the account
// service on loopback, invites a member from Settings; the relay (over
// HTTPS, the test authority trusted through the app's NSS database) e-mails
// the invitation to the SMTP stand-in. The invitee, in a second app
// profile, signs up with that address and accepts, which switches the app
// to the owner's organisation. The owner then changes the member's role and
// removes them, after which the member's organisations no longer list it.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/team.test.mjs
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildSettings, trustTestAuthority } from '../accounts/run_service.mjs';
import { accountCall, startRelay } from '../relay/run_relay.mjs';
import { startSmtpStandIn } from '../relay/run_smtp_standin.mjs';
import { APP_ORIGIN, RealApp, bodyText, clickButtonExpression, freePort, go, makeHome, screenshot, storedOnDisk, waitFor } from './lib/real_app.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';
import { fillExpression, signUpInApp } from './lib/collaboration_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/team-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const PASSWORD = 'stage-ready-2026';
const desktop = useAccountDesktop(work);
const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 100);

/** Picks `value` in the select named by its label or aria-label, the way React sees a real choice. */
const chooseExpression = (name, value) => `(() => {
  const label = [...document.querySelectorAll('label')].find((l) => l.offsetParent !== null && l.textContent.trim() === ${JSON.stringify(name)});
  const select = (label && label.control) || document.querySelector('select[aria-label=' + JSON.stringify(${JSON.stringify(name)}) + ']');
  if (!select || select.disabled) return false;
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, ${JSON.stringify(value)});
  select.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
})()`;

const storedSession = `JSON.parse(localStorage.getItem('tavrelin.account.session.v1') || 'null')`;

describe('team access in the real app', { timeout: 280000 }, () => {
  let relay;
  let smtp;
  const caDir = path.join(work, 'ca');
  before(async () => {
    smtp = await startSmtpStandIn({ folder: path.join(work, 'mail') });
    relay = await startRelay({
      workDir: path.join(work, 'relay'),
      accountServiceUrl: desktop.service.url,
      publicKey: buildSettings().accountServicePublicKey,
      caFile: path.join(caDir, 'ca.pem'),
      // The app sends invitations to the relay address it was built with.
      port: Number(new URL(buildSettings().relayServiceUrl).port),
      tls: { certificate: path.join(caDir, 'server.pem'), privateKey: path.join(caDir, 'server-key.pem') },
      smtpUrl: smtp.url,
      allowedOrigins: [APP_ORIGIN],
    });
  });
  after(async () => {
    await relay?.stop();
    await smtp?.stop();
  });

  const api = (route, body, token = '') =>
    accountCall(desktop.service.url, path.join(caDir, 'ca.pem'), buildSettings().accountServicePublicKey, route, body, token);

  /** Runs `steps` with the app open on `home`; the app is closed afterwards. */
  async function withApp(home, steps) {
    const app = new RealApp({ binary, home, display: desktop.xvfb.display, port: await freePort() });
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
      await main.waitForUi();
      await main.seed({ 'tavrelin.tour.v1': 'complete' });
      await steps(main, () => main.evaluate(bodyText));
    } finally {
      await app.kill('SIGTERM');
    }
  }

  test('invite by e-mail, accept in a second profile, change the role and remove the member', async () => {
    // The owner invites.
    let owner;
    await withApp(desktop.home, async (main, text) => {
      await signUpInApp(main, 'owner@example.org', PASSWORD);
      owner = await main.evaluate(storedSession);
      assert.equal(owner.role, 'owner');
      await go(main, '/settings');
      await until(async () => (await text()).includes('Control who can plan, operate and view this organisation.'), 'the team section');
      await until(async () => (await text()).includes('owner@example.org (you)'), 'the owner in the team list');
      assert.equal(await main.evaluate(fillExpression('Email', 'Singer@Example.org')), true);
      assert.equal(await main.evaluate(chooseExpression('Role', 'planner')), true);
      await until(async () => (await text()).includes('Creates and edits synced programmes.'), 'the planner description');
      assert.equal(await main.evaluate(clickButtonExpression('Invite')), true);
      await until(
        async () => (await text()).includes('Invitation emailed to singer@example.org. They can sign in with that email and accept it in Settings.'),
        'the invitation sent',
        45000,
      );
      await until(async () => (await text()).includes('Invitation pending'), 'the pending entry');
      await screenshot(desktop.xvfb.display, path.join(work, 'app-team-invited.png'));
      // The engine writes local storage to disk a little after the page: the
      // session must be there before this app closes and opens again.
      await until(() => storedOnDisk(desktop.home, owner.refreshToken), 'the session on disk', 60000);
    });
    const mail = await smtp.waitForMessage((m) => m.to.includes('singer@example.org'));
    assert.match(mail.data, /^From: "Tavrelin" <invitations@tavrelin\.test>\r$/m);
    assert.match(mail.data, /owner@example\.org has invited you to join the workspace "My workspace" on Tavrelin as a planner\./);
    assert.match(mail.data, /choose "Accept invitation"/);

    // The invitee, on another computer (a second app profile), signs up with that address and accepts.
    const inviteeHome = makeHome(path.join(work, 'invitee'));
    mkdirSync(inviteeHome, { recursive: true });
    trustTestAuthority(caDir, inviteeHome);
    await withApp(inviteeHome, async (main, text) => {
      await signUpInApp(main, 'singer@example.org', PASSWORD);
      const own = await main.evaluate(storedSession);
      assert.equal(own.role, 'owner', 'the invitee starts in a workspace of their own');
      await until(async () => /Invited as planner · expires \d{1,2} [A-Z][a-z]{2} \d{4}/.test(await text()), 'the invitation in Settings');
      await screenshot(desktop.xvfb.display, path.join(work, 'app-team-invitation.png'));
      await main.evaluate(`window.__beforeAccept = true`);
      assert.equal(await main.evaluate(clickButtonExpression('Accept invitation')), true);
      await until(async () => (await main.evaluate(`window.__beforeAccept !== true && document.readyState === 'complete'`)) === true, 'the window reloaded');
      const joined = await main.evaluate(storedSession);
      assert.equal(joined.organisationId, owner.organisationId);
      assert.equal(joined.role, 'planner');
      await until(async () => (await text()).includes('Active organisation'), 'the organisation picker');
      await until(async () => (await text()).includes('No pending invitations for your verified email.'), 'no invitations left');
      assert.ok(!(await text()).includes('Invite a team member'), 'a planner cannot invite');
    });

    // The owner changes the role, then removes the member.
    await withApp(desktop.home, async (main, text) => {
      await go(main, '/settings');
      try {
        await until(() => main.evaluate(`!!document.querySelector('select[aria-label="Role for singer@example.org"]')`), 'the member row');
      } catch (failure) {
        await screenshot(desktop.xvfb.display, path.join(work, 'app-team-no-member-row.png'));
        throw new Error(`${failure.message}; the page read:\n${await text()}`);
      }
      assert.equal(await main.evaluate(chooseExpression('Role for singer@example.org', 'operator')), true);
      await until(async () => (await text()).includes('singer@example.org is now operator.'), 'the role changed');
      await screenshot(desktop.xvfb.display, path.join(work, 'app-team-role-changed.png'));
      await until(() => main.evaluate(clickButtonExpression('Remove singer@example.org')), 'the remove button');
      await until(async () => (await text()).includes('Are you sure you want to remove this person?'), 'the question');
      assert.equal(
        await main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=group] button')].find((x) => x.textContent === 'Remove'); b.click(); return true; })()`),
        true,
      );
      await until(async () => (await text()).includes('Team access removed.'), 'the member removed');
      await until(async () => !(await text()).includes('singer@example.org'), 'the member gone from the list');
    });
    const signedIn = await api('/auth/v1/token?grant_type=password', { email: 'singer@example.org', password: PASSWORD });
    assert.equal(signedIn.status, 200);
    const organisations = await api('/rest/v1/rpc/list_my_organisations', {}, signedIn.body.access_token);
    assert.deepEqual(
      organisations.body.map((row) => row.organisation_id).filter((id) => id === owner.organisationId),
      [],
      'the removed member no longer lists the organisation',
    );
    assert.doesNotMatch(relay.log(), /stage-ready-2026|Bearer|singer@example\.org/);
  });
});
