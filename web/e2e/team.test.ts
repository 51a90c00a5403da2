// Team access against the real account service and the real relay, both on
// loopback over HTTPS (the test authority trusted through Chromium's NSS
// database), with invitation e-mails caught by the SMTP stand-in.

import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type Locator } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildSettings, startAccountService, trustTestAuthority, type RunningAccountService } from '../../tests/accounts/run_service.mjs';
import { startSmtpStandIn, type RunningSmtpStandIn } from '../../tests/relay/run_smtp_standin.mjs';
import { signInFromSettings } from './accountSteps';
import { CHROMIUM_ARGS, CHROMIUM_PATH, openPages, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';
import { accountCall, startRelay, type RunningRelay } from './relayFixture';

const WORK = resolve(__dirname, '..', 'test-results', 'team-work');
const PASSWORD = 'stage-ready-2026';
let ui: StaticServer;
let browser: Browser;
let service: RunningAccountService;
let relay: RunningRelay;
let smtp: RunningSmtpStandIn;
let caDir = '';

beforeAll(async () => {
  rmSync(WORK, { recursive: true, force: true });
  mkdirSync(WORK, { recursive: true });
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const home = mkdtempSync(join(tmpdir(), 'tavrelin-team-home-'));
  caDir = join(WORK, 'ca');
  trustTestAuthority(caDir, home);
  ui = await serveDist();
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS, env: { ...process.env, HOME: home } });
  service = await startAccountService({ workDir: join(WORK, 'service'), caDir, origins: [ui.origin] });
  smtp = await startSmtpStandIn({ folder: join(WORK, 'mail') });
  // The UI sends invitations to the relay address it was built with.
  relay = await startRelay({
    workDir: join(WORK, 'relay'),
    accountServiceUrl: service.url,
    publicKey: buildSettings().accountServicePublicKey,
    caFile: join(caDir, 'ca.pem'),
    port: Number(new URL((buildSettings() as { relayServiceUrl?: string }).relayServiceUrl ?? 'https://localhost:8444').port),
    tls: { certificate: join(caDir, 'server.pem'), privateKey: join(caDir, 'server-key.pem') },
    smtpUrl: smtp.url,
    allowedOrigins: [ui.origin],
  });
});

afterAll(async () => {
  await relay?.stop();
  await smtp?.stop();
  await service?.stop();
  await browser?.close();
  await ui?.close();
});

const api = (path: string, body: unknown, token = '') =>
  accountCall(service.url, join(caDir, 'ca.pem'), buildSettings().accountServicePublicKey, path, body, token);

async function signUp(email: string, organisation: string): Promise<string> {
  const data = {
    account_intent: 'create_organisation',
    organisation_name: organisation,
    time_zone: 'Europe/London',
    terms_version: 'pilot-2026-09-22',
    privacy_version: 'pilot-2026-09-22',
    consented_at: new Date().toISOString(),
  };
  const answer = await api('/auth/v1/signup', { email, password: PASSWORD, data });
  expect(answer.status).toBe(200);
  return answer.body.access_token as string;
}

const organisationsOf = async (token: string) =>
  ((await api('/rest/v1/rpc/list_my_organisations', {}, token)).body as { organisation_name: string; role: string }[]).map(
    (row) => `${row.organisation_name}:${row.role}`,
  );

/** Removes a member (or cancels a pending invitation) through the row's button and its question. */
async function removeFromTeam(team: Locator, email: string, pending: boolean) {
  await team.getByRole('button', { name: `${pending ? 'Cancel invitation for' : 'Remove'} ${email}` }).click();
  await team.getByText(`Are you sure you want to ${pending ? 'cancel this invitation' : 'remove this person'}?`).waitFor();
  await team.getByRole('group', { name: 'Confirm' }).getByRole('button', { name: pending ? 'Cancel invitation' : 'Remove' }).click();
  await team.getByText(pending ? 'Invitation cancelled.' : 'Team access removed.').waitFor();
  await expect.poll(() => team.getByRole('listitem').filter({ hasText: email }).count()).toBe(0);
}

describe('team access', () => {
  it('the owner invites by e-mail, the invitee accepts and switches, the owner changes the role and removes them', async () => {
    await signUp('owner@example.org', 'Grace Hall');
    const singerToken = await signUp('singer@example.org', 'Singer home');
    const owner = (await openPages(browser)).pages[0];
    const singer = (await openPages(browser)).pages[0];

    await signInFromSettings(owner, ui.origin, 'owner@example.org', PASSWORD);
    const team = owner.getByRole('region', { name: 'Team access' });
    await team.getByText('Control who can plan, operate and view this organisation.').waitFor();
    await team.getByText('owner@example.org').waitFor();
    await team.getByText('(you)').waitFor();
    // An owner may give every role but owner; operator is the default.
    const rolePicker = team.getByLabel('Role', { exact: true });
    expect(await rolePicker.inputValue()).toBe('operator');
    expect(await rolePicker.locator('option').allTextContents()).toEqual(['Admin', 'Planner', 'Operator', 'Viewer']);
    await team.getByText('Runs live events and collaboration rooms.').waitFor();
    const invite = team.getByRole('button', { name: 'Invite' });
    expect(await invite.isDisabled()).toBe(true);

    await team.getByLabel('Email').fill('  Singer@Example.org ');
    await rolePicker.selectOption('planner');
    await team.getByLabel('Email').press('Enter');
    await team.getByText('Invitation emailed to singer@example.org. They can sign in with that email and accept it in Settings.').waitFor();
    await team.getByText('Invitation pending').waitFor();
    const mail = await smtp.waitForMessage((m) => m.to.includes('singer@example.org'));
    expect(mail.data).toContain('Subject: You are invited to join Grace Hall on Tavrelin');
    expect(mail.data).toContain('owner@example.org has invited you to join the workspace "Grace Hall" on Tavrelin as a planner.');
    await team.screenshot({ path: join(SCREENSHOT_DIR, 'team-invited.png') });

    // The invitee signs in with the invited address and accepts.
    await signInFromSettings(singer, ui.origin, 'singer@example.org', PASSWORD);
    const invitations = singer.getByRole('region', { name: 'Invitations' });
    await invitations.getByText('Grace Hall').waitFor();
    await invitations.getByText(/^Invited as planner · expires \d{1,2} [A-Z][a-z]{2} \d{4}$/).waitFor();
    await invitations.screenshot({ path: join(SCREENSHOT_DIR, 'team-invitation.png') });
    const reloaded = singer.waitForEvent('load');
    await invitations.getByRole('button', { name: 'Accept invitation' }).click();
    await reloaded;
    const card = singer.getByRole('region', { name: 'Tavrelin account' });
    await card.getByText('Grace Hall', { exact: true }).waitFor();
    await card.getByText('planner', { exact: true }).waitFor();
    await card.getByLabel('Active organisation').waitFor();
    await singer.getByText('No pending invitations for your verified email.').waitFor();
    // A planner sees the team but cannot manage it.
    const singerTeam = singer.getByRole('region', { name: 'Team access' });
    await singerTeam.getByText('owner@example.org').waitFor();
    expect(await singerTeam.getByText('Invite a team member').count()).toBe(0);
    expect(await singerTeam.getByRole('combobox').count()).toBe(0);

    // The owner changes the role, then removes the singer.
    // Until the refresh lands, the singer's row is still the pending invitation with the same picker label.
    await team.getByRole('button', { name: 'Refresh team' }).click();
    const singerRow = team.getByRole('listitem').filter({ hasText: 'singer@example.org' });
    await expect
      .poll(async () => (await singerRow.count()) === 1 && (await singerRow.getByText('Invitation pending').count()) === 0)
      .toBe(true);
    const roleOfSinger = team.getByLabel('Role for singer@example.org');
    await roleOfSinger.waitFor();
    await roleOfSinger.selectOption('operator');
    await team.getByText('singer@example.org is now operator.', { exact: true }).waitFor();
    expect(await organisationsOf(singerToken)).toContain('Grace Hall:operator');
    await team.screenshot({ path: join(SCREENSHOT_DIR, 'team-role-changed.png') });

    await removeFromTeam(team, 'singer@example.org', false);
    expect(await organisationsOf(singerToken)).toEqual(['Singer home:owner']);
  });

  it('a pending invitation is sent again with its new role, and a failed e-mail still lists the invitation', async () => {
    await signUp('lead@example.org', 'Youth night');
    const page = (await openPages(browser)).pages[0];
    await signInFromSettings(page, ui.origin, 'lead@example.org', PASSWORD);
    const team = page.getByRole('region', { name: 'Team access' });
    await team.getByLabel('Email').fill('drums@example.org');
    await team.getByRole('button', { name: 'Invite' }).click();
    await team.getByText('Invitation emailed to drums@example.org.', { exact: false }).waitFor();
    await team.getByLabel('Role for drums@example.org').selectOption('viewer');
    await team.getByText('drums@example.org is now viewer. The invitation email was resent.').waitFor();
    const resent = await smtp.waitForMessage((m) => m.to.includes('drums@example.org') && m.data.includes('as a viewer.'));
    expect(resent.data).toContain('Youth night');

    // With the mail server gone the invitation is still saved and listed.
    await smtp.stop();
    await team.getByLabel('Email').fill('keys@example.org');
    await team.getByRole('button', { name: 'Invite' }).click();
    await team.getByText(/^Invitation saved, but the email could not be sent\./).waitFor();
    await team.getByText('keys@example.org').waitFor();
    await team.screenshot({ path: join(SCREENSHOT_DIR, 'team-mail-failed.png') });

    await removeFromTeam(team, 'drums@example.org', true);
  });
});
