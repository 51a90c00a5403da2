// A phone joins an internet room through the real relay's join page: the
// relay checks the operator's account with the real account service, the
// link needs no room code, and ending the room cuts the phone off.

import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, SCREENSHOT_DIR } from './harness';
import { startRelayWithAccounts, type RelayWithAccounts, type RunningRelay } from './relayFixture';
import { Operator, ofType, snapshot } from './roomFixture';

const WORK = resolve(__dirname, '..', 'test-results', 'relay-work');
let browser: Browser;
let services: RelayWithAccounts;
let relay: RunningRelay;

beforeAll(async () => {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  services = await startRelayWithAccounts(WORK);
  relay = services.relay;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await services?.stop();
});

const signedInOperator = () => services.signUp('operator@example.org');

describe('internet room join page', () => {
  it('joins through the link alone, relays requests and closes when the room ends', async () => {
    const refused = await fetch(`${relay.url}/v1/rooms`, { method: 'POST', headers: { 'x-tavrelin-feature': 'collaboration' } });
    expect(refused.status).toBe(401);

    const token = await signedInOperator();
    const created = await fetch(`${relay.url}/v1/rooms`, {
      method: 'POST',
      headers: { authorization: `Bearer ${token}`, 'x-tavrelin-feature': 'collaboration' },
    });
    expect(created.status).toBe(201);
    const room = await created.json();
    expect(Object.keys(room)).toEqual(['roomId', 'expiresInSeconds', 'mediaUrl', 'protocolUrl', 'pastorUrl', 'observerUrl', 'mediaSocketUrl']);
    const operator = await Operator.connectTo(room.mediaSocketUrl, room.roomId);

    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: 'en-GB', isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(room.pastorUrl);
    const hello = await operator.next(ofType('request-snapshot'), 'the phone joining');
    const deviceId = hello.senderDeviceId as string;
    await page.getByText('Connected').waitFor();
    expect(await page.locator('#login').isHidden()).toBe(true);

    const hostNowMs = Date.now();
    operator.send(snapshot(room.roomId, { hostNowMs, endsAtMs: hostNowMs + 600_000, remainingMs: 600_000 }));
    await page.getByText('Welcome and notices').waitFor();
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'relay-join-room.png') });

    await page.getByRole('button', { name: 'Request +5 min' }).click();
    const asked = await operator.next(ofType('timing-request', deviceId), 'the timing request');
    expect(asked.payload.request).toMatchObject({ sessionId: room.roomId, adjustmentMs: 300000, requestedBy: { role: 'pastor' } });

    operator.send({ type: 'session-ended' } as never);
    await page.getByText('Disconnected').waitFor();
    const gone = await fetch(room.pastorUrl);
    expect(gone.status).toBe(404);
    expect(errors).toEqual([]);
    operator.close();
    await context.close();
  });
});
