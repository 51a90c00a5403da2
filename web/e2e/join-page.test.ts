// The participant's join page, served by a real local room (the native room
// fixture), with a test operator on the room's media link.

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchChromium, SCREENSHOT_DIR } from './harness';
import { Operator, OPERATOR_DEVICE, ofType, RoomFixture, snapshot } from './roomFixture';

const PHONE = { width: 390, height: 844 };

function message(sessionId: string, text: string, role: 'media' | 'pastor' = 'media') {
  return {
    id: '0b9d7c36-3f11-4a5e-9d55-2c1f5a9e7b10',
    sessionId,
    programmeItemId: null,
    text,
    urgent: false,
    requiresAcknowledgement: false,
    sentBy: { deviceId: OPERATOR_DEVICE, displayName: 'Operator', role },
    sentAtMs: Date.now(),
  };
}

async function openPhone(browser: Browser, viewport = PHONE): Promise<Page> {
  const context = await browser.newContext({ viewport, locale: 'en-GB', timezoneId: 'Europe/London', isMobile: true, hasTouch: true });
  return context.newPage();
}

async function shot(page: Page, name: string): Promise<void> {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: join(SCREENSHOT_DIR, `join-page-${name}.png`) });
}

let browser: Browser;
let room: RoomFixture;
let operator: Operator;

beforeAll(async () => {
  room = await RoomFixture.start();
  operator = await Operator.connect(room);
  browser = await launchChromium();
});

afterAll(async () => {
  operator?.close();
  await browser?.close();
  await room?.stop();
});

describe('join page', () => {
  it('joins with the room code, follows the host clock, sends requests and chat, and is revoked', async () => {
    const page = await openPhone(browser);
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(room.joinUrl('pastorUrl'));
    expect(await page.title()).toBe('Join Tavrelin');
    await page.getByText('Pastor access').waitFor();
    await page.getByText('Your role link and room code are both required.').waitFor();
    await shot(page, 'login');

    const code = page.getByLabel('Room code');
    await code.fill('12 34-5');
    expect(await code.inputValue()).toBe('12345');
    await page.getByRole('button', { name: 'Join room' }).click();
    await page.getByText('Enter the complete six-digit room code.').waitFor();

    const pin = room.descriptor.pin;
    const wrong = pin.replace(/^./, (d) => String((Number(d) + 1) % 10));
    await code.fill(wrong);
    await page.getByRole('button', { name: 'Join room' }).click();
    await page.getByText('The code was not accepted, or the controller could not be reached.').waitFor();
    await page.getByRole('button', { name: 'Try again' }).waitFor();
    await shot(page, 'refused');

    await code.fill(`${pin.slice(0, 3)} - ${pin.slice(3)}`);
    expect(await code.inputValue()).toBe(pin);
    await code.press('Enter');
    const hello = await operator.next(ofType('request-snapshot'), 'the join request for a snapshot');
    const deviceId = hello.senderDeviceId as string;
    expect(deviceId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    await page.getByText('Connected').waitFor();
    await page.getByText('Waiting for the controller').waitFor();

    // The host's clock runs an hour ahead of the phone's: the page counts
    // down the host's ten minutes, not seventy.
    const hostNowMs = Date.now() + 3_600_000;
    const sessionId = room.descriptor.sessionId;
    operator.send(
      snapshot(sessionId, { hostNowMs, endsAtMs: hostNowMs + 600_000, remainingMs: 600_000 }, {
        recentMessages: [message(sessionId, '<b onmouseover="alert(1)">Doors open</b>')],
      }),
    );
    await page.getByText('Welcome and notices').waitFor();
    await page.getByText('Next: Sermon').waitFor();
    await expect.poll(() => page.locator('#clock').textContent()).toMatch(/^(10:00|9:5\d)$/);
    await page.getByText('<b onmouseover="alert(1)">Doors open</b>').waitFor();
    expect(await page.locator('#messages b').count()).toBe(0);
    await shot(page, 'room');

    await page.getByRole('button', { name: 'Request −5 min' }).click();
    const asked = await operator.next(ofType('timing-request', deviceId), 'the timing request');
    expect(asked.payload.request).toMatchObject({
      sessionId,
      programmeItemId: null,
      type: 'adjust-time',
      adjustmentMs: -300000,
      note: '',
      requestedBy: { deviceId, displayName: 'pastor', role: 'pastor' },
      status: 'pending',
    });
    await page.getByText('Request sent to the controller.').waitFor();
    operator.send({ type: 'timing-decision', requestId: 'c7a1e7c4-0f7e-4c55-8f0e-7d7a8c1d2e3f', decision: 'decline' });
    operator.send({ type: 'timing-decision', requestId: asked.payload.request.id, decision: 'approve' });
    await operator.next(ofType('timing-decision'), 'its own first decision');
    await page.getByText('Approved by the controller.').waitFor();

    await page.getByRole('button', { name: 'Ask to wrap up' }).click();
    const wrapUp = await operator.next(ofType('timing-request', deviceId), 'the wrap-up request');
    expect(wrapUp.payload.request).toMatchObject({ type: 'wrap-up', adjustmentMs: 0, note: 'Please wrap up' });

    const chat = page.getByPlaceholder('Type a message to the team…');
    await chat.fill('  Lights at half  ');
    await chat.press('Enter');
    const said = await operator.next(ofType('operational-message', deviceId), 'the chat line');
    expect(said.payload.message).toMatchObject({ text: 'Lights at half', urgent: false, requiresAcknowledgement: false, sentBy: { role: 'pastor' } });
    await page.locator('#messages li', { hasText: 'Lights at half' }).waitFor();
    expect(await chat.inputValue()).toBe('');

    // A reload rejoins with the saved code and the same device.
    await page.reload();
    const again = await operator.next(ofType('request-snapshot', deviceId), 'the rejoin');
    expect(again.senderDeviceId).toBe(deviceId);
    await page.getByText('Connected').waitFor();
    expect(await page.locator('#login').isHidden()).toBe(true);

    // Another device's revocation changes nothing here; its own ends the session.
    expect(await room.command('revoke 11111111-2222-4333-8444-555555555555')).toMatchObject({ ok: true });
    expect(await room.command(`revoke ${deviceId}`)).toMatchObject({ ok: true });
    await page.getByText('Access revoked').waitFor();
    await shot(page, 'revoked');
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it('turns an observer phone into a full-screen countdown', async () => {
    const page = await openPhone(browser, { width: 844, height: 390 });
    await page.goto(room.joinUrl('observerUrl'));
    await page.getByText('Read-only display').waitFor();
    await page.getByRole('button', { name: 'Fullscreen' }).waitFor();
    await page.getByLabel('Room code').fill(room.descriptor.pin);
    await page.getByRole('button', { name: 'Join room' }).click();
    await operator.next(ofType('request-snapshot'), 'the observer joining');
    await page.waitForSelector('body.display');
    expect(await page.getByRole('button', { name: 'Request +5 min' }).isVisible()).toBe(false);
    expect(await page.getByPlaceholder('Type a message to the team…').isVisible()).toBe(false);

    const sessionId = room.descriptor.sessionId;
    operator.send(snapshot(sessionId, { hostNowMs: Date.now(), endsAtMs: null, remainingMs: -90_000 }));
    await expect.poll(() => page.locator('#clock').textContent()).toBe('\u22121:30');
    expect(await page.locator('#clock').evaluate((el) => getComputedStyle(el).color)).toBe('rgb(255, 104, 110)');
    await shot(page, 'observer-overtime');

    operator.send(snapshot(sessionId, { hostNowMs: Date.now(), endsAtMs: null, remainingMs: 75 * 60_000 }));
    await expect.poll(() => page.locator('#clock').textContent()).toBe('75:00');
    expect(await page.locator('#clock').evaluate((el) => getComputedStyle(el).color)).toBe('rgb(54, 212, 127)');
    const size = await page.locator('#clock').evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    expect(size).toBeCloseTo(Math.min(844 * 0.3, 390 * 0.48), 0);
    await shot(page, 'observer');

    await page.context().close();
  });
});
