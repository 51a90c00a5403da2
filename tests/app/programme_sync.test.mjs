// Workspace programme sync between two app profiles of one organisation,
// against the account service on loopback: the real app signed in as a
// planner makes and edits a programme; a second app profile signed in as an
// operator sees it read only; a deletion made while the planner's app is
// offline reaches the service when the connection returns; a member removed
// from the team no longer sees the programme.
//   TAVRELIN_APP=build/src/host/tavrelin node --test tests/app/programme_sync.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { buildSettings, trustTestAuthority } from '../accounts/run_service.mjs';
import { useAccountDesktop } from './lib/account_desktop.mjs';
import { fillExpression } from './lib/collaboration_app.mjs';
import { APP_ORIGIN, RealApp, bodyText, clickButtonExpression, freePort, go, isMainPage, makeHome, screenshot, waitFor } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = path.resolve(process.env.TAVRELIN_APP_WORK ?? 'build/programme-sync-app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const PASSWORD = 'stage-ready-2026';
const QUEUE_KEY = 'tavrelin.programmes.sync-deletions.v1';
const desktop = useAccountDesktop(work);
const until = (probe, what, ms = 30000) => waitFor(probe, what, ms, 150);

/** Calls the account service from inside an app page (its engine trusts the test authority). */
function api(page, servicePath, body, token) {
  const settings = buildSettings();
  return page.evaluate(`(async () => {
    const headers = { apikey: ${JSON.stringify(settings.accountServicePublicKey)}, 'Content-Type': 'application/json' };
    const token = ${JSON.stringify(token ?? '')};
    if (token) headers.Authorization = 'Bearer ' + token;
    const body = ${JSON.stringify(body === undefined ? null : JSON.stringify(body))};
    const r = await fetch(${JSON.stringify(desktop.service?.url ?? '')} + ${JSON.stringify(servicePath)}, { method: body === null ? 'GET' : 'POST', headers, body: body ?? undefined });
    const text = await r.text();
    return { status: r.status, body: text ? JSON.parse(text) : null };
  })()`);
}

async function startProfile(home) {
  const app = new RealApp({ binary, home, display: desktop.xvfb.display, port: await freePort() });
  const main = await app.page(isMainPage);
  await main.waitForUi();
  await main.seed({ 'tavrelin.tour.v1': 'complete' });
  return { app, main, text: () => main.evaluate(bodyText) };
}

async function signIn({ main, text }, email) {
  await go(main, '/settings');
  await until(async () => (await text()).includes('Tavrelin account'), 'the account card');
  assert.equal(await main.evaluate(clickButtonExpression('Sign in')), true);
  await until(async () => (await text()).includes('Connect your account'), 'the sign-in dialog');
  await until(() => main.evaluate(`(() => { const r = [...document.querySelectorAll('[role=dialog] [role=radio]')].find((x) => x.textContent.trim() === 'Sign in'); if (!r) return false; r.click(); return true; })()`), 'the sign-in tab');
  assert.equal(await main.evaluate(fillExpression('Email', email)), true);
  assert.equal(await main.evaluate(fillExpression('Password', PASSWORD)), true);
  assert.equal(await main.evaluate(`(() => { const b = document.querySelector('[role=dialog] button[type=submit]'); b.click(); return true; })()`), true);
  await until(async () => (await text()).includes('Signed in'), `${email} signed in`, 45000);
}

/** Types into the input with the given test id, the way React sees real input. */
const setInput = (testId, value) => `(() => {
  const input = document.querySelector('[data-testid=${JSON.stringify(testId)}]');
  if (!input) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
})()`;

const showDrafts = (main) =>
  main.evaluate(`(() => { const r = [...document.querySelectorAll('[role=radio]')].find((x) => x.textContent.trim() === 'Drafts'); if (!r) return false; r.click(); return true; })()`);

describe('workspace programme sync in the real app', { timeout: 280000 }, () => {
  test('a planner’s programme reaches an operator read only; an offline deletion arrives later; a removed member loses it', async () => {
    const operatorHome = makeHome(path.join(work, 'operator'));
    trustTestAuthority(path.join(work, 'ca'), operatorHome);
    const planner = await startProfile(desktop.home);
    let operator;
    try {
      // The owner makes the workspace and invites a planner and an operator, who join it.
      const signUp = async (email, data) => {
        const answer = await api(planner.main, '/auth/v1/signup', { email, password: PASSWORD, data: { terms_version: 'pilot-2026-09-22', privacy_version: 'pilot-2026-09-22', ...data } });
        assert.equal(answer.status, 200, JSON.stringify(answer.body));
        return answer.body;
      };
      const owner = await signUp('owner@example.org', { account_intent: 'create_organisation', organisation_name: 'Choir' });
      const org = (await api(planner.main, '/rest/v1/rpc/list_my_organisations', {}, owner.access_token)).body[0].organisation_id;
      for (const [email, role] of [['planner@example.org', 'planner'], ['operator@example.org', 'operator']]) {
        assert.equal((await api(planner.main, '/rest/v1/rpc/create_organisation_invitation', { target_organisation: org, email, role }, owner.access_token)).status, 200);
      }
      await signUp('planner@example.org', { account_intent: 'join_organisation', invited_organisation_name: 'Choir' });
      const operatorUser = await signUp('operator@example.org', { account_intent: 'join_organisation', invited_organisation_name: 'Choir' });
      const rows = async () => (await api(planner.main, `/rest/v1/programmes?select=client_id,name,deleted_at&organisation_id=eq.${org}`, undefined, owner.access_token)).body;

      // The planner makes a programme in the workspace.
      await signIn(planner, 'planner@example.org');
      await go(planner.main, '/programmes');
      await until(() => planner.main.evaluate(`(() => { const b = document.querySelector('[data-testid="new-programme"]'); if (!b) return false; b.click(); return true; })()`), 'the New Programme button');
      await until(async () => (await planner.text()).includes('This draft will sync to your active workspace.'), 'the workspace line');
      assert.equal(await planner.main.evaluate(`(() => { const b = [...document.querySelectorAll('button')].find((x) => x.textContent.includes('Start Blank')); b.click(); return true; })()`), true);
      await until(() => planner.main.evaluate(`!!document.querySelector('[data-testid="programme-name-field"]')`), 'the Builder');
      const programmeId = await planner.main.evaluate(`location.pathname.split('/').pop()`);
      assert.equal(await planner.main.evaluate(setInput('programme-name-field', 'Carol service')), true);
      assert.equal(await planner.main.evaluate(setInput('programme-date', '2099-12-24')), true);
      assert.equal(await planner.main.evaluate(clickButtonExpression('Save Programme')), true);
      await until(async () => (await rows()).some((r) => r.client_id === programmeId && r.name === 'Carol service'), 'the programme on the service');

      // The operator's profile signs in and finds it, read only.
      operator = await startProfile(operatorHome);
      await signIn(operator, 'operator@example.org');
      await go(operator.main, '/programmes');
      await until(() => showDrafts(operator.main), 'the Drafts tab');
      await until(async () => (await operator.text()).includes('Carol service'), 'the shared programme in the operator’s list');
      await go(operator.main, `/programmes/${programmeId}`);
      await until(async () => (await operator.text()).includes('Shared programme · read only. An owner, administrator or planner can edit this schedule.'), 'the read-only view');
      assert.equal(await operator.main.evaluate(`!!document.querySelector('[data-testid="programme-name-field"]')`), false);
      await screenshot(desktop.xvfb.display, path.join(work, 'programme-sync-operator-read-only.png'));

      // The planner renames it; the operator's next pass (at the shell's opening) brings the change.
      assert.equal(await planner.main.evaluate(setInput('programme-name-field', 'Carol service (late)')), true);
      assert.equal(await planner.main.evaluate(clickButtonExpression('Save Programme')), true);
      await until(async () => (await rows()).some((r) => r.name === 'Carol service (late)'), 'the edit on the service');
      await go(operator.main, `/programmes/${programmeId}`);
      await until(async () => (await operator.text()).includes('Carol service (late)'), 'the edit on the operator’s profile');

      // Removed from the team, the operator no longer sees it (it stays stored, hidden).
      assert.equal((await api(planner.main, '/rest/v1/rpc/remove_organisation_team_entry', { target_organisation: org, target_user: operatorUser.user.id, target_invitation: null }, owner.access_token)).status, 204);
      await go(operator.main, '/programmes');
      await until(() => operator.main.evaluate(`JSON.parse(localStorage.getItem('tavrelin.account.session.v1') || '{}').organisationId !== ${JSON.stringify(org)}`), 'the operator to leave the workspace');
      await until(() => showDrafts(operator.main), 'the Drafts tab');
      await until(async () => (await operator.text()).includes('No programmes here yet. Create one to get started.'), 'the emptied list');
      assert.match(await operator.main.evaluate(`localStorage.getItem('tavrelin.programmes.v1')`), /Carol service \(late\)/);
      await operator.app.kill('SIGTERM');
      operator = undefined;

      // Offline, the planner deletes it: it waits in the queue and reaches the service when the connection returns.
      await planner.main.send('Network.enable');
      await planner.main.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await until(() => planner.main.evaluate('navigator.onLine === false'), 'the app engine to report itself offline');
      assert.equal(await planner.main.evaluate(clickButtonExpression('Delete programme')), true);
      await until(() => planner.main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=alertdialog] button')].find((x) => x.textContent.trim() === 'Delete'); if (!b) return false; b.click(); return true; })()`), 'the delete confirmation');
      await until(() => planner.main.evaluate(`location.pathname === '/programmes'`), 'the Programmes page');
      const queue = () => planner.main.evaluate(`JSON.parse(localStorage.getItem(${JSON.stringify(QUEUE_KEY)}) || '[]')`);
      assert.deepEqual(await queue(), [{ clientId: programmeId, organisationId: org }]);
      await new Promise((resolve) => setTimeout(resolve, 3000));
      assert.deepEqual(await queue(), [{ clientId: programmeId, organisationId: org }], 'still queued while offline');
      await planner.main.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await until(async () => (await rows()).find((r) => r.client_id === programmeId)?.deleted_at, 'the deletion on the service', 75000);
      await until(async () => (await queue()).length === 0, 'the emptied queue');
      await screenshot(desktop.xvfb.display, path.join(work, 'programme-sync-planner-after-delete.png'));
      assert.doesNotMatch(await planner.text(), /Something went wrong/);
    } finally {
      await operator?.app.kill('SIGTERM');
      await planner.app.kill('SIGTERM');
    }
  });
});
