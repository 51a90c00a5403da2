// The operator's side of collaboration in the browser: the app with a
// stand-in desktop bridge that reports a real local room (the native room
// fixture), and a phone on the room's join page.

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { bridgeCalls, installFakeBridge } from './fakeBridge';
import { launchChromium, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';
import { runningTimer, seededContext } from './displaySeed';
import { RoomFixture } from './roomFixture';

const SESSION = { accessToken: 'e2e-access', refreshToken: 'e2e-refresh', expiresAt: Date.now() + 3_600_000, email: 'op@example.org', organisationName: 'Grace Church' };

let browser: Browser;
let ui: StaticServer;
let room: RoomFixture;

beforeAll(async () => {
  room = await RoomFixture.start();
  ui = await serveDist();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await ui?.close();
  await room?.stop();
});

async function shot(page: Page, name: string): Promise<void> {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: join(SCREENSHOT_DIR, `collaboration-${name}.png`), fullPage: true });
}

/** The room as the host reports it, with its socket on loopback. */
function loopbackRoom() {
  const token = room.descriptor.mediaSocketUrl.split('/ws/')[1];
  return { ...room.descriptor, mediaSocketUrl: `ws://127.0.0.1:${room.port}/ws/${token}` };
}

/** A signed-in profile whose account service is out of reach: the remembered session keeps it signed in. */
async function signedInContext(values: Record<string, unknown> = {}): Promise<BrowserContext> {
  const context = await seededContext(browser, { 'tavrelin.account.session.v1': SESSION, ...values });
  await context.route(/^https:\/\/localhost:47443\//, (route) => route.abort('connectionrefused'));
  return context;
}

async function operatorPage(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await signedInContext({ 'tavrelin.timer.v1': runningTimer(1_200) });
  const page = await context.newPage();
  await installFakeBridge(page, {
    get_collaboration_room: { value: loopbackRoom() },
    list_collaboration_devices: { value: [] },
    stop_collaboration_room: { value: null },
  });
  return { context, page };
}

async function joinPhone(): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: 'en-GB', isMobile: true, hasTouch: true });
  const phone = await context.newPage();
  await phone.goto(room.joinUrl('pastorUrl'));
  await phone.getByLabel('Room code').fill(room.descriptor.pin);
  await phone.getByRole('button', { name: 'Join room' }).click();
  await phone.getByText('Connected').waitFor();
  return phone;
}

const remainingSeconds = (page: Page) =>
  page.evaluate(() => {
    const state = JSON.parse(localStorage.getItem('tavrelin.timer.v1') ?? 'null');
    return state && state.endsAt ? Math.round((state.endsAt - Date.now()) / 1000) : null;
  });

const activityActions = (page: Page) =>
  page.evaluate(() => (JSON.parse(localStorage.getItem('tavrelin.activity.v1') ?? '[]') as Array<{ action: string }>).map((entry) => entry.action));

describe('operator collaboration', () => {
  it('a phone request reaches the console; approving it from the Team requests panel moves the timer once', async () => {
    const { context, page } = await operatorPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${ui.origin}/live`);
    await page.getByRole('heading', { name: 'Team requests' }).waitFor();
    await page.getByText('Nothing waiting').waitFor();

    const phone = await joinPhone();
    // The bridge's snapshot reaches the phone: it shows the operator's countdown.
    await expect.poll(() => phone.locator('#clock').textContent(), { timeout: 10_000 }).toMatch(/^(20|1\d):\d\d$/);

    await phone.getByRole('button', { name: 'Request +5 min' }).click();
    const card = page.getByTestId('collaboration-notification');
    await card.getByText('Timing request').waitFor();
    await card.getByText('pastor requests +5 minutes').waitFor();
    const panel = page.getByTestId('team-requests');
    await panel.getByText('pastor: +5 minutes').waitFor();
    await panel.getByText('1 item needs attention').waitFor();
    await page.getByTestId('collaboration-badge').waitFor();
    await shot(page, 'request-waiting');

    const before = (await remainingSeconds(page)) as number;
    await panel.getByRole('button', { name: 'Approve' }).click();
    await panel.getByText('Nothing waiting').waitFor();
    await phone.getByText('Approved by the controller.').waitFor();
    const after = (await remainingSeconds(page)) as number;
    expect(after - before).toBeGreaterThanOrEqual(298);
    expect(after - before).toBeLessThanOrEqual(301);
    await expect.poll(() => phone.locator('#clock').textContent()).toMatch(/^2\d:\d\d$/);

    const actions = await activityActions(page);
    expect(actions.filter((action) => action === 'Timing request received')).toHaveLength(1);
    expect(actions.filter((action) => action === 'Timing request approved')).toHaveLength(1);
    expect(await card.count()).toBe(0);
    expect(errors).toEqual([]);
    await phone.context().close();
    await context.close();
  });

  it('the Collaboration screen shows the room, refuses a QR code for a LAN link, chats both ways and ends the room', async () => {
    const { context, page } = await operatorPage();
    await page.goto(`${ui.origin}/collaboration`);
    await page.getByRole('heading', { name: 'Collaboration', level: 1 }).waitFor();
    await page.getByTestId('room-pin').getByText(room.descriptor.pin).waitFor();
    await page.getByText('Chat online').waitFor();
    await page.getByText('Communication is live').waitFor();
    expect(await page.getByText('Quiz Coordinator', { exact: true }).count()).toBe(0);

    await page.getByRole('button', { name: 'Show Event Lead QR code' }).click();
    const qr = page.getByRole('dialog', { name: 'Event Lead QR code' });
    await qr.getByText('This sharing link is invalid. Close this window and create a new secure link.').waitFor();
    await qr.getByText('Anyone who scans this code receives this role’s access. Show it only to the intended person.').waitFor();
    expect(await qr.getByTestId('share-qr').count()).toBe(0);
    await qr.getByRole('button', { name: 'Close' }).first().click();

    const phone = await joinPhone();
    const input = page.getByPlaceholder('Type a message to the event team…');
    await input.fill('x'.repeat(300));
    expect((await input.inputValue()).length).toBe(280);
    await input.fill('  Doors open in five  ');
    await input.press('Enter');
    await phone.locator('#messages li', { hasText: 'Doors open in five' }).waitFor();
    await page.getByRole('list', { name: 'Team messages' }).getByText('Doors open in five').waitFor();

    const phoneChat = phone.getByPlaceholder('Type a message to the team…');
    await phoneChat.fill('<img src=x onerror=alert(1)>Mic 2 is down');
    await phoneChat.press('Enter');
    await page.getByRole('list', { name: 'Team messages' }).getByText('<img src=x onerror=alert(1)>Mic 2 is down').waitFor();
    const centre = page.locator('#media-request-centre');
    await centre.getByText('<img src=x onerror=alert(1)>Mic 2 is down').waitFor();
    expect(await page.locator('#team-communication img').count()).toBe(0);
    await shot(page, 'screen');
    await centre.getByRole('button', { name: 'Done' }).click();
    await centre.getByText('No pending requests.').waitFor();

    await page.getByRole('button', { name: 'End room' }).click();
    const end = page.getByRole('alertdialog', { name: 'End this collaboration room?' });
    await end.getByRole('button', { name: 'End room' }).click();
    await page.getByRole('button', { name: 'Start collaboration' }).waitFor();
    expect(await activityActions(page)).toContain('Collaboration room ended');
    await phone.context().close();
    await context.close();
  });

  it('an internet room: relay address required, the relay\'s refusal shown, then the room with ANYWHERE, secure QR codes and a quiz link', async () => {
    const token = room.descriptor.mediaSocketUrl.split('/ws/')[1];
    const cloud = {
      transport: 'cloud',
      sessionId: room.descriptor.sessionId,
      port: 0,
      localAddress: 'https://relay.example.org',
      mediaUrl: 'https://relay.example.org/media?room=r1',
      protocolUrl: 'https://relay.example.org/protocol?room=r1',
      pastorUrl: 'https://relay.example.org/pastor?room=r1',
      observerUrl: 'https://relay.example.org/observer?room=r1',
      expiresInSeconds: 28_800,
      pin: '',
      mediaSocketUrl: `ws://127.0.0.1:${room.port}/ws/${token}`,
    };
    const context = await signedInContext({ 'tavrelin.account.session.v1': { ...SESSION, organisationId: 'org-1' } });
    const page = await context.newPage();
    await installFakeBridge(page, {
      get_collaboration_room: { value: null },
      create_cloud_collaboration_room: { reject: 'Your account session has expired. Sign in again to create an internet room.' },
    });
    await page.goto(`${ui.origin}/collaboration`);
    const relay = page.getByLabel('Secure relay URL');
    await relay.fill('   ');
    await page.getByRole('button', { name: 'Start collaboration' }).click();
    await page.getByText('Enter the HTTPS address of your Tavrelin relay.').waitFor();
    expect(await bridgeCalls(page)).not.toContainEqual(expect.objectContaining({ name: 'create_cloud_collaboration_room' }));

    await relay.fill('  https://relay.example.org/some/path  ');
    await page.getByRole('button', { name: 'Start collaboration' }).click();
    await page.getByText('Your account session has expired. Sign in again to create an internet room.').waitFor();
    expect((await bridgeCalls(page)).find((call) => call.name === 'create_cloud_collaboration_room')?.args).toEqual({
      relayUrl: 'https://relay.example.org/some/path',
      creationKey: 'e2e-access',
      organisationId: 'org-1',
      feature: 'collaboration',
    });

    // The same window later, with a relay that answers.
    await page.evaluate((descriptor) => sessionStorage.setItem('tavrelin-active-cloud-room', JSON.stringify(descriptor)), cloud);
    await page.reload();
    await page.getByText('ANYWHERE').waitFor();
    await page.getByText('Remote room').waitFor();
    await page.getByText('Connected-device names are intentionally not exposed by the relay').waitFor();
    await page.getByTestId('link-Quiz Coordinator').getByText('https://relay.example.org/observer?room=r1&view=quiz').waitFor();
    await page.getByText('Chat online').waitFor();
    await page.getByRole('button', { name: 'Show Audience Display QR code' }).click();
    const qr = page.getByRole('dialog', { name: 'Audience Display QR code' });
    await qr.getByTestId('share-qr').waitFor();
    expect(await qr.getByTestId('share-qr').evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight])).toEqual([240, 240]);
    await qr.getByText('Anyone who scans this code receives this role’s access. Show it only to the intended person.').waitFor();
    await shot(page, 'cloud-qr');
    await qr.getByRole('button', { name: 'Close' }).first().click();

    await page.getByRole('button', { name: 'End room' }).click();
    await page.getByRole('alertdialog', { name: 'End this collaboration room?' }).getByRole('button', { name: 'End room' }).click();
    await page.getByRole('button', { name: 'Start collaboration' }).waitFor();
    expect(await page.evaluate(() => sessionStorage.getItem('tavrelin-active-cloud-room'))).toBeNull();
    await context.close();
  });

  it('outside the desktop host, starting a room answers that only the desktop app can host', async () => {
    const context = await signedInContext();
    const page = await context.newPage();
    await page.goto(`${ui.origin}/collaboration`);
    await page.getByRole('radio', { name: 'Internet · Recommended', checked: true }).waitFor();
    await page.getByRole('button', { name: 'Start collaboration' }).click();
    await page.getByText('Collaboration rooms can only be hosted by the Tavrelin desktop app.').waitFor();
    await context.close();
  });
});
