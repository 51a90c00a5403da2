// Workspace programme sync in two browser profiles of one organisation,
// against the real account service over HTTPS: a planner makes and edits a
// programme, an operator sees it read only; a deletion made offline reaches
// the service when the connection returns; a member removed from the team
// no longer sees the workspace's programmes.

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildSettings, startAccountService, trustTestAuthority, type RunningAccountService } from '../../tests/accounts/run_service.mjs';
import { signInFromSettings } from './accountSteps';
import { CHROMIUM_ARGS, CHROMIUM_PATH, openPages, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';

const WORK = resolve(__dirname, '..', 'test-results', 'programme-sync-work');
const PASSWORD = 'stage-ready-2026';
let ui: StaticServer;
let browser: Browser;
let service: RunningAccountService | null = null;

beforeAll(async () => {
  rmSync(WORK, { recursive: true, force: true });
  mkdirSync(WORK, { recursive: true });
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), 'tavrelin-sync-home-'));
  const caDir = join(WORK, 'ca');
  trustTestAuthority(caDir, home);
  ui = await serveDist();
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS, env: { ...process.env, HOME: home } });
  service = await startAccountService({ workDir: join(WORK, 'service'), caDir, origins: [ui.origin] });
});

afterAll(async () => {
  await service?.stop();
  await browser?.close();
  await ui?.close();
});

/** Calls the account service from a page of the served UI (the browser trusts the test authority). */
function api(page: Page, path: string, body?: unknown, token?: string): Promise<{ status: number; body: any }> {
  return page.evaluate(
    async ({ url, key, path, body, token }) => {
      const headers: Record<string, string> = { apikey: key, 'Content-Type': 'application/json' };
      if (token) headers.Authorization = `Bearer ${token}`;
      const r = await fetch(`${url}${path}`, { method: body === undefined ? 'GET' : 'POST', headers, body: body === undefined ? undefined : JSON.stringify(body) });
      const text = await r.text();
      return { status: r.status, body: text ? JSON.parse(text) : null };
    },
    { url: service!.url, key: buildSettings().accountServicePublicKey, path, body, token },
  );
}

async function signUp(page: Page, email: string, data: Record<string, unknown>) {
  const answer = await api(page, '/auth/v1/signup', { email, password: PASSWORD, data: { terms_version: 'pilot-2026-09-22', privacy_version: 'pilot-2026-09-22', ...data } });
  expect(answer.status).toBe(200);
  return answer.body as { access_token: string; user: { id: string } };
}

/** New Programme → Start Blank, checking where the dialog says the draft goes; then named, dated and saved. */
async function newNamedProgramme(page: Page, name: string, whereLine: string) {
  await page.goto(`${ui.origin}/programmes`);
  await page.getByTestId('new-programme').click();
  await page.getByText(whereLine).waitFor();
  await page.getByRole('button', { name: /Start Blank/ }).click();
  await page.getByTestId('programme-name-field').fill(name);
  await page.getByTestId('programme-date').fill('2099-12-24');
  await page.getByRole('button', { name: 'Save Programme' }).click();
}

async function profile(): Promise<{ context: BrowserContext; page: Page }> {
  const { context, pages } = await openPages(browser, 1, { width: 1280, height: 860 });
  await pages[0].goto(`${ui.origin}/settings`);
  return { context, page: pages[0] };
}

const serviceRows = async (page: Page, org: string, token: string) =>
  (await api(page, `/rest/v1/programmes?select=client_id,name,items,deleted_at&organisation_id=eq.${org}`, undefined, token)).body as { client_id: string; name: string; items: unknown[]; deleted_at: string | null }[];

async function until<T>(probe: () => Promise<T | false | null | undefined>, what: string, ms = 20_000): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

describe('workspace programme sync', () => {
  it('shares a planner’s programme read only with an operator, sends an offline deletion later, and hides it from a removed member', async () => {
    const planner = await profile();
    const operator = await profile();

    // The owner makes the workspace and invites a planner and an operator, who join it.
    const owner = await signUp(planner.page, 'owner@example.org', { account_intent: 'create_organisation', organisation_name: 'Choir' });
    const organisations = await api(planner.page, '/rest/v1/rpc/list_my_organisations', {}, owner.access_token);
    const org = organisations.body[0].organisation_id as string;
    for (const [email, role] of [['planner@example.org', 'planner'], ['operator@example.org', 'operator']]) {
      expect((await api(planner.page, '/rest/v1/rpc/create_organisation_invitation', { target_organisation: org, email, role }, owner.access_token)).status).toBe(200);
    }
    await signUp(planner.page, 'planner@example.org', { account_intent: 'join_organisation', invited_organisation_name: 'Choir' });
    const operatorUser = await signUp(operator.page, 'operator@example.org', { account_intent: 'join_organisation', invited_organisation_name: 'Choir' });

    // A programme the planner made before signing in stays on the device.
    await newNamedProgramme(planner.page, 'Rehearsal notes', 'This draft stays on this device.');

    // The planner's new programme goes to the workspace.
    await signInFromSettings(planner.page, ui.origin, 'planner@example.org', PASSWORD);
    await newNamedProgramme(planner.page, 'Carol service', 'This draft will sync to your active workspace.');
    await planner.page.getByTestId('add-title').fill('Welcome');
    await planner.page.getByTestId('add-duration').fill('5');
    await planner.page.getByTestId('add-duration').press('Enter');
    const uploaded = await until(async () => (await serviceRows(planner.page, org, owner.access_token)).find((r) => r.name === 'Carol service' && r.items.length === 1), 'the upload');
    const programmeId = uploaded.client_id;

    // The operator signs in, sees it among the drafts and gets the read-only view.
    await signInFromSettings(operator.page, ui.origin, 'operator@example.org', PASSWORD);
    await operator.page.goto(`${ui.origin}/programmes`);
    await operator.page.getByRole('radio', { name: 'Drafts' }).click();
    await operator.page.getByTestId('programme-name').filter({ hasText: 'Carol service' }).waitFor();
    await operator.page.goto(`${ui.origin}/programmes/${programmeId}`);
    await operator.page.getByText('Shared programme · read only. An owner, administrator or planner can edit this schedule.').waitFor();
    await operator.page.getByRole('button', { name: 'Launch Programme' }).waitFor();
    expect(await operator.page.getByTestId('programme-name-field').count()).toBe(0);
    await operator.page.screenshot({ path: join(SCREENSHOT_DIR, 'programme-sync-operator-read-only.png') });
    // The device-only programme never reached the service.
    expect((await serviceRows(planner.page, org, owner.access_token)).map((r) => r.name)).toEqual(['Carol service']);

    // The planner's edit reaches the operator.
    await planner.page.getByTestId('programme-name-field').fill('Carol service (late)');
    await planner.page.getByRole('button', { name: 'Save Programme' }).click();
    await until(async () => (await serviceRows(planner.page, org, owner.access_token))[0]?.name === 'Carol service (late)', 'the edit on the service');
    await operator.page.reload();
    await operator.page.getByRole('heading', { name: 'Carol service (late)' }).waitFor();

    // The owner removes the operator from the team: the programme is hidden from them.
    expect((await api(planner.page, '/rest/v1/rpc/remove_organisation_team_entry', { target_organisation: org, target_user: operatorUser.user.id, target_invitation: null }, owner.access_token)).status).toBe(204);
    await operator.page.reload();
    await until(() => operator.page.evaluate((o) => JSON.parse(localStorage.getItem('tavrelin.account.session.v1') ?? '{}').organisationId !== o, org), 'the account to leave the workspace');
    await operator.page.getByText('Programme not found').waitFor();
    await operator.page.goto(`${ui.origin}/programmes`);
    await operator.page.getByRole('radio', { name: 'Drafts' }).click();
    await operator.page.getByText('No programmes here yet. Create one to get started.').waitFor();
    // It stays stored on the device, hidden.
    expect(await operator.page.evaluate(() => localStorage.getItem('tavrelin.programmes.v1'))).toContain('Carol service (late)');

    // Offline, the planner deletes the programme: it waits in the queue and reaches the service when the connection returns.
    await planner.context.setOffline(true);
    await planner.page.getByRole('button', { name: 'Delete programme' }).click();
    await planner.page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await planner.page.getByRole('heading', { name: 'Programmes', level: 1 }).waitFor();
    const queue = () => planner.page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.programmes.sync-deletions.v1') ?? '[]'));
    expect(await queue()).toEqual([{ clientId: programmeId, organisationId: org }]);
    await planner.page.waitForTimeout(2500);
    expect((await serviceRows(operator.page, org, owner.access_token))[0].deleted_at).toBeNull();
    await planner.context.setOffline(false);
    await until(async () => (await serviceRows(operator.page, org, owner.access_token))[0].deleted_at, 'the deletion on the service');
    expect(await queue()).toEqual([]);
    await planner.page.screenshot({ path: join(SCREENSHOT_DIR, 'programme-sync-planner-after-delete.png') });

    await planner.context.close();
    await operator.context.close();
  }, 120_000);
});
