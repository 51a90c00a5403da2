// Internet display links of timer rooms in the browser: the app (with a
// stand-in desktop bridge that answers the relay room the real relay made)
// publishes a room through the real tavrelin-relay on loopback; a viewer on
// the link follows the countdown; End link and removing the room close the
// viewer's link.

import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildSettings } from '../../tests/accounts/run_service.mjs';
import { seededContext } from './displaySeed';
import { bridgeCalls, installFakeBridge } from './fakeBridge';
import { launchChromium, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';
import { startRelayWithAccounts, type RelayWithAccounts, type RunningRelay } from './relayFixture';

const WORK = resolve(__dirname, '..', 'test-results', 'room-links-work');
const ACCOUNT_ORIGIN = new URL(buildSettings().accountServiceUrl).origin;

let browser: Browser;
let ui: StaticServer;
let services: RelayWithAccounts;
let relay: RunningRelay;
let token = '';

beforeAll(async () => {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  services = await startRelayWithAccounts(WORK);
  relay = services.relay;
  token = await services.signUp('operator@example.org');
  ui = await serveDist();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await ui?.close();
  await services?.stop();
});

/** A display room made on the relay, as the native command answers it. */
async function relayDisplayRoom() {
  const created = await fetch(`${relay.url}/v1/rooms`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}`, 'x-tavrelin-feature': 'internet-display' },
  });
  expect(created.status).toBe(201);
  const room = await created.json();
  return {
    transport: 'cloud',
    sessionId: room.roomId,
    port: 0,
    localAddress: relay.url,
    mediaUrl: room.mediaUrl,
    protocolUrl: room.protocolUrl,
    pastorUrl: room.pastorUrl,
    observerUrl: room.observerUrl,
    expiresInSeconds: room.expiresInSeconds,
    pin: '',
    mediaSocketUrl: room.mediaSocketUrl,
  };
}

const SESSION = { accessToken: 'app-access-token', refreshToken: 'app-refresh-token', expiresAt: Date.now() + 3_600_000, email: 'operator@example.org', organisationName: 'Main hall' };

const roomsMirror = (names: string[]) => ({
  revision: 1,
  updatedAt: Date.now(),
  rooms: names.map((name, i) => ({ id: `room-${i + 1}`, name, createdAt: Date.now(), timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false } })),
});

/** The signed-in operator's window; the account service answers this session as valid. */
async function operatorPage(descriptor: unknown, rooms: string[]): Promise<{ context: BrowserContext; page: Page }> {
  const context = await seededContext(browser, { 'tavrelin.account.session.v1': SESSION, 'tavrelin.timer-rooms.v1': roomsMirror(rooms) });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ui.origin });
  await context.route(`${ACCOUNT_ORIGIN}/**`, (route) => {
    const url = route.request().url();
    if (url.includes('/auth/v1/user')) return route.fulfill({ json: { id: 'user-1', email: SESSION.email, user_metadata: { organisation_name: 'Main hall' } } });
    if (url.includes('/rpc/list_my_organisations')) return route.fulfill({ json: [{ organisation_id: 'org-1', organisation_name: 'Main hall', role: 'operator' }] });
    return route.fulfill({ status: 404, json: {} });
  });
  const page = await context.newPage();
  await installFakeBridge(page, { create_cloud_collaboration_room: { value: descriptor } });
  return { context, page };
}

const card = (page: Page, name: string) => page.getByRole('group', { name: `Room ${name}` });
const viewerClock = (viewer: Page) => viewer.locator('#clock').innerText();

async function waitForClock(viewer: Page, pattern: RegExp, what: string) {
  const deadline = Date.now() + 15_000;
  let last = '';
  while (Date.now() < deadline) {
    last = await viewerClock(viewer);
    if (pattern.test(last)) return last;
    await viewer.waitForTimeout(150);
  }
  throw new Error(`${what}: the viewer shows ${last}`);
}

describe('internet display links', () => {
  it('a viewer follows the room through the relay, and End link closes the link', async () => {
    const descriptor = await relayDisplayRoom();
    const { context, page } = await operatorPage(descriptor, ['Hall A']);
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${ui.origin}/rooms`);
    const hall = card(page, 'Hall A');
    await hall.getByText('Secure, read-only link for this room only. Expires after 12 hours.').waitFor();
    await hall.getByRole('button', { name: 'Create internet link' }).click();
    await hall.getByTestId('link-connection').getByText('connected').waitFor();
    expect(await hall.getByTestId('link-url').innerText()).toBe(descriptor.observerUrl);
    const call = (await bridgeCalls(page)).find((c) => c.name === 'create_cloud_collaboration_room');
    expect(call?.args).toEqual({ relayUrl: buildSettings().relayServiceUrl, creationKey: 'app-access-token', organisationId: 'org-1', feature: 'internet-display' });
    const saved = await page.evaluate(() => JSON.parse(sessionStorage.getItem('tavrelin.room-display-links.v1') ?? '[]'));
    expect(saved).toEqual([expect.objectContaining({ timerRoomId: 'room-1', descriptor })]);

    // A viewer elsewhere opens the link: name and the ready countdown, read-only.
    const viewerContext = await browser.newContext({ viewport: { width: 1280, height: 720 }, locale: 'en-GB' });
    const viewer = await viewerContext.newPage();
    const viewerErrors: string[] = [];
    viewer.on('pageerror', (error) => viewerErrors.push(String(error)));
    await viewer.goto(descriptor.observerUrl);
    await viewer.locator('#item').getByText('Hall A').waitFor();
    await waitForClock(viewer, /^5:00$/, 'the ready room');
    expect(await viewer.locator('#code').isVisible()).toBe(false);
    expect(await viewer.locator('#controls').isVisible()).toBe(false);

    // Start and pause in the app reach the viewer.
    await hall.getByRole('button', { name: 'Start' }).click();
    await waitForClock(viewer, /^4:5\d$/, 'the running room');
    await viewer.screenshot({ path: join(SCREENSHOT_DIR, 'room-link-viewer.png') });
    await hall.getByRole('button', { name: 'Pause' }).click();
    await viewer.waitForTimeout(1_500); // the paused snapshot has arrived
    const paused = await waitForClock(viewer, /^4:5\d$/, 'the paused room');
    await viewer.waitForTimeout(2_500);
    expect(await viewerClock(viewer)).toBe(paused);
    await hall.getByRole('button', { name: '+1 min' }).click();
    await waitForClock(viewer, /^5:5\d$/, 'a minute added while paused');

    // Copy link, with its short confirmation.
    await hall.getByRole('button', { name: 'Copy link' }).click();
    await hall.getByRole('button', { name: 'Copied' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(descriptor.observerUrl);
    await hall.getByRole('button', { name: 'Copy link' }).waitFor({ timeout: 4_000 });

    // Show QR: the display link, without the access warning.
    await hall.getByRole('button', { name: 'Show QR' }).click();
    const qr = page.getByRole('dialog', { name: 'Hall A display QR code' });
    await qr.getByTestId('share-qr').waitFor();
    expect(await qr.innerText()).not.toContain('Anyone who scans this code');
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'room-link-qr.png') });
    await qr.getByRole('button', { name: 'Close' }).click();
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'room-link-card.png'), fullPage: true });

    // End link: the viewer is cut off and the link is gone for good.
    await hall.getByRole('button', { name: 'End link' }).click();
    await hall.getByRole('button', { name: 'Create internet link' }).waitFor();
    await viewer.getByText('Disconnected').waitFor();
    expect((await fetch(descriptor.observerUrl)).status).toBe(404);
    expect(await page.evaluate(() => sessionStorage.getItem('tavrelin.room-display-links.v1'))).toBe('[]');
    expect(errors).toEqual([]);
    expect(viewerErrors).toEqual([]);
    await viewerContext.close();
    await context.close();
  });

  it('removing a room ends its link; the other room keeps its own', async () => {
    const first = await relayDisplayRoom();
    const { context, page } = await operatorPage(first, ['Stage', 'Foyer']);
    await page.goto(`${ui.origin}/rooms`);
    await card(page, 'Stage').getByRole('button', { name: 'Create internet link' }).click();
    await card(page, 'Stage').getByTestId('link-connection').getByText('connected').waitFor();

    const viewer = await (await browser.newContext()).newPage();
    await viewer.goto(first.observerUrl);
    await waitForClock(viewer, /^5:00$/, 'the ready room');

    const stage = card(page, 'Stage');
    await stage.getByRole('button', { name: 'Remove' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Remove Stage?' });
    await confirm.getByText('This removes the room timer, ends its internet display link and clears its screen assignment. Other rooms will not be affected.').waitFor();
    await confirm.getByRole('button', { name: 'Remove room' }).click();
    await viewer.getByText('Disconnected').waitFor();
    expect((await fetch(first.observerUrl)).status).toBe(404);
    await card(page, 'Foyer').getByRole('button', { name: 'Create internet link' }).waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('tavrelin.room-display-links.v1'))).toBe('[]');
    await viewer.context().close();
    await context.close();
  });

  it('a relay refusal is shown under the box and keeps no link', async () => {
    const context = await seededContext(browser, { 'tavrelin.account.session.v1': SESSION, 'tavrelin.timer-rooms.v1': roomsMirror(['Hall B']) });
    await context.route(`${ACCOUNT_ORIGIN}/**`, (route) =>
      route.request().url().includes('/auth/v1/user') ? route.fulfill({ json: { id: 'user-1', user_metadata: {} } }) : route.fulfill({ json: [] }),
    );
    const page = await context.newPage();
    const refusal = 'Your organisation role cannot create an internet room. Ask an owner or admin for operator access.';
    await installFakeBridge(page, { create_cloud_collaboration_room: { reject: refusal } });
    await page.goto(`${ui.origin}/rooms`);
    await card(page, 'Hall B').getByRole('button', { name: 'Create internet link' }).click();
    await card(page, 'Hall B').getByRole('alert').getByText(refusal).waitFor();
    expect(await card(page, 'Hall B').getByTestId('link-connection').count()).toBe(0);
    await context.close();
  });
});
