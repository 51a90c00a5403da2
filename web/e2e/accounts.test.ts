// Accounts against the real account service over HTTPS: Chromium trusts
// the test certificate authority through its NSS database, nothing skips
// the certificate check.

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  buildSettings,
  startAccountService,
  trustTestAuthority,
  type RunningAccountService,
} from '../../tests/accounts/run_service.mjs';
import { CHROMIUM_ARGS, CHROMIUM_PATH, openPages, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';

const WORK = resolve(__dirname, '..', 'test-results', 'accounts-work');
let ui: StaticServer;
let browser: Browser;
let service: RunningAccountService | null = null;
let serviceDir = '';
let caDir = '';

async function startService() {
  service = await startAccountService({ workDir: serviceDir, caDir, origins: [ui.origin, 'tavrelin://localhost'] });
}

beforeAll(async () => {
  rmSync(WORK, { recursive: true, force: true });
  mkdirSync(WORK, { recursive: true });
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), 'tavrelin-accounts-home-'));
  caDir = join(WORK, 'ca');
  serviceDir = join(WORK, 'service');
  trustTestAuthority(caDir, home);
  ui = await serveDist();
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS, env: { ...process.env, HOME: home } });
  await startService();
});

afterAll(async () => {
  await service?.stop();
  await browser?.close();
  await ui?.close();
});

async function openSettings(page: Page) {
  await page.goto(`${ui.origin}/settings`);
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
}

const storedSession = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.account.session.v1') ?? 'null'));
const accountCard = (page: Page) => page.getByRole('region', { name: 'Tavrelin account' });

async function signUpThroughDialog(page: Page, email: string, password: string) {
  await openSettings(page);
  await accountCard(page).getByRole('button', { name: 'Sign in' }).click();
  const dialog = page.getByRole('dialog', { name: 'Connect your account' });
  await dialog.getByRole('radio', { name: 'Sign up', checked: true }).waitFor();
  await dialog.getByLabel('Email').fill(email);
  await dialog.getByLabel('Password').fill(password);
  await dialog.getByRole('button', { name: 'Create account' }).click();
  await dialog.getByText('Accept the Terms and Privacy Notice to continue.').waitFor();
  await page.screenshot({ path: join(SCREENSHOT_DIR, 'accounts-sign-up-dialog.png') });
  await dialog.getByRole('checkbox').check();
  await dialog.getByRole('button', { name: 'Create account' }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('accounts', () => {
  it('signs up, renames and switches the workspace, signs out and signs in again', async () => {
    const { context, pages } = await openPages(browser);
    const [page] = pages;
    await signUpThroughDialog(page, 'Operator@Example.org', 'stage-ready-2026');

    const card = accountCard(page);
    await card.getByText('Signed in').waitFor();
    await card.getByText('operator@example.org').waitFor();
    await card.getByText('My workspace').waitFor();
    await card.getByText('owner').waitFor();
    const session = await storedSession(page);
    expect(session).toMatchObject({ email: 'operator@example.org', organisationName: 'My workspace', role: 'owner' });
    expect(session.accessToken.length).toBeGreaterThan(20);
    // Tokens are never shown.
    expect(await page.content()).not.toContain(session.accessToken);
    expect(await page.content()).not.toContain(session.refreshToken);

    await card.getByRole('button', { name: 'Rename workspace' }).click();
    const rename = page.getByRole('dialog', { name: 'Rename workspace' });
    await rename.getByLabel('Workspace name').fill('A');
    await rename.getByRole('button', { name: 'Rename' }).click();
    await card.getByText('Use between 2 and 120 characters.').waitFor();
    await card.getByRole('button', { name: 'Rename workspace' }).click();
    await rename.getByLabel('Workspace name').fill('  Main auditorium ');
    await rename.getByRole('button', { name: 'Rename' }).click();
    await card.getByText('Main auditorium').waitFor();
    expect((await storedSession(page)).organisationName).toBe('Main auditorium');

    // A second workspace (as an invitation or the relay would make it), then switch to it.
    const created = await page.evaluate(
      async ({ url, key }) => {
        const s = JSON.parse(localStorage.getItem('tavrelin.account.session.v1') ?? '{}');
        const r = await fetch(`${url}/rest/v1/rpc/create_organisation`, {
          method: 'POST',
          headers: { apikey: key, Authorization: `Bearer ${s.accessToken}`, 'Content-Type': 'application/json' },
          body: JSON.stringify({ organisation_name: 'Youth night' }),
        });
        return r.status;
      },
      { url: service!.url, key: buildSettings().accountServicePublicKey },
    );
    expect(created).toBe(200);
    await page.reload();
    const picker = accountCard(page).getByLabel('Active organisation');
    await picker.waitFor();
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'accounts-settings-signed-in.png') });
    const reloaded = page.waitForEvent('load');
    await picker.selectOption({ label: 'Youth night — owner' });
    await reloaded;
    await accountCard(page).getByText('Youth night', { exact: true }).waitFor();
    expect((await storedSession(page)).organisationName).toBe('Youth night');

    await accountCard(page).getByRole('button', { name: 'Sign out' }).click();
    await page.getByText('Sign out of this account? Programmes and other data stored on this device will be kept.').waitFor();
    await page.getByRole('group', { name: 'Confirm' }).getByRole('button', { name: 'Sign out' }).click();
    await accountCard(page).getByText('All local tools are available without an account', { exact: false }).waitFor();
    expect(await storedSession(page)).toBeNull();

    await accountCard(page).getByRole('button', { name: 'Sign in' }).click();
    const dialog = page.getByRole('dialog', { name: 'Connect your account' });
    await dialog.getByRole('radio', { name: 'Sign in' }).click();
    await dialog.getByLabel('Email').fill('operator@example.org');
    await dialog.getByLabel('Password').fill('wrong-password');
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await dialog.getByText('Invalid login credentials').waitFor();
    await dialog.getByLabel('Password').fill('stage-ready-2026');
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await dialog.waitFor({ state: 'detached' });
    await accountCard(page).getByText('Signed in').waitFor();
    await context.close();
  });

  it('guest mode locks Collaboration and says how to unlock it', async () => {
    const { context, pages } = await openPages(browser);
    const [page] = pages;
    await page.goto(`${ui.origin}/`);
    const nav = page.getByRole('navigation', { name: 'Main' });
    const locked = nav.getByRole('button', { name: /Collaboration/ });
    expect(await locked.getAttribute('title')).toBe('Sign in to use Collaboration');
    await locked.click();
    const dialog = page.getByRole('dialog', { name: 'Collaboration is locked' });
    await dialog.getByText('Sign in while connected to the internet to unlock this feature.').waitFor();
    await dialog.getByText('Collaboration also requires an internet connection.').waitFor();
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'accounts-collaboration-locked.png') });
    await dialog.getByRole('button', { name: 'Stay offline' }).click();
    expect(page.url()).toBe(`${ui.origin}/`);

    await page.goto(`${ui.origin}/collaboration`);
    await page.getByRole('heading', { name: 'Sign in to use this feature' }).waitFor();
    await page.getByText('Your offline programmes and timers remain available.').waitFor();
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.getByRole('dialog', { name: 'Connect your account' }).waitFor();
    await context.close();
  });

  it('an unreachable service keeps a remembered account signed in and every local tool working', async () => {
    const { context, pages } = await openPages(browser);
    const [page] = pages;
    await signUpThroughDialog(page, 'offline@example.org', 'stage-ready-2026');
    await accountCard(page).getByText('Signed in').waitFor();
    await service!.stop();
    try {
      // Expire the access token so the start-up check has to refresh, and cannot.
      await page.evaluate(() => {
        const s = JSON.parse(localStorage.getItem('tavrelin.account.session.v1') ?? '{}');
        localStorage.setItem('tavrelin.account.session.v1', JSON.stringify({ ...s, expiresAt: Date.now() - 1000 }));
      });
      await openSettings(page);
      await accountCard(page).getByText('Signed in').waitFor();
      expect((await storedSession(page))?.email).toBe('offline@example.org');
      const nav = page.getByRole('navigation', { name: 'Main' });
      await nav.getByRole('link', { name: 'Collaboration' }).waitFor();

      await page.goto(`${ui.origin}/quick-timer`);
      await page.getByRole('button', { name: '5 min', exact: true }).click();
      await page.getByRole('button', { name: 'Start Timer' }).click();
      await page.waitForURL(`${ui.origin}/live`);
      await page.getByRole('button', { name: 'Pause' }).waitFor();

      // Signing in while the service is away says so and changes nothing stored locally.
      await page.goto(`${ui.origin}/settings`);
      await accountCard(page).getByRole('button', { name: 'Use local tools only' }).click();
      await accountCard(page).getByText('Cloud paused').waitFor();
      await accountCard(page).getByRole('button', { name: 'Sign in to reconnect' }).click();
      const dialog = page.getByRole('dialog', { name: 'Connect your account' });
      await dialog.getByRole('radio', { name: 'Sign in', checked: true }).waitFor();
      await dialog.getByLabel('Password').fill('stage-ready-2026');
      await dialog.getByRole('button', { name: 'Sign in' }).click();
      await dialog.getByText('Sign in failed.').waitFor();
      const timer = await page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.timer.v1') ?? 'null'));
      expect(timer).toMatchObject({ live: true, originalDuration: 300 });
      expect(timer.endsAt).toBeGreaterThan(Date.now());
    } finally {
      await startService();
    }
    await context.close();
  });
});
