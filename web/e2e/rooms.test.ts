// Timer rooms in a browser: the rooms screen drives rooms, and a room display
// tab opened before its room existed picks the room up as soon as it is made.

import { describe, expect, it } from 'vitest';
import { seedStorage } from './displaySeed';
import { browserSuite } from './suite';
import { SCREENSHOT_DIR } from './harness';

const served = browserSuite();

describe('timer rooms', () => {
  it('a room display tab shows a room created later in the main window', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' });
    await seedStorage(context, { 'tavrelin.tour.v1': 'complete' });
    const display = await context.newPage();
    await display.setViewportSize({ width: 960, height: 540 });
    await display.goto(`${served.origin}/room-display?room=room-made-later`);
    await display.getByText('Waiting for this Tavrelin room…').waitFor();

    const main = await context.newPage();
    await main.goto(`${served.origin}/rooms`);
    await main.getByText('No timer rooms yet').waitFor();
    await main.evaluate(() => {
      crypto.randomUUID = () => 'room-made-later' as ReturnType<Crypto['randomUUID']>;
    });
    await main.getByPlaceholder('e.g. Quiz Participant 1').fill('Breakout A');
    await main.getByRole('button', { name: 'Add room' }).click();

    await display.getByTestId('room-canvas').waitFor({ timeout: 2000 });
    expect(await display.getByTestId('room-canvas-name').innerText()).toBe('BREAKOUT A');
    expect(await display.getByTestId('room-canvas-digits').innerText()).toBe('05:00');
    expect(await display.getByTestId('room-canvas-state').innerText()).toBe('READY');

    const card = main.getByRole('group', { name: 'Room Breakout A' });
    await card.getByRole('button', { name: '3 min' }).click();
    await card.getByRole('button', { name: 'Start' }).click();
    await display.waitForFunction(() => document.querySelector('[data-room-state]')?.getAttribute('data-room-state') === 'running', null, { timeout: 2000 });
    expect(await display.getByTestId('room-canvas-digits').innerText()).toMatch(/^0[23]:\d\d$/);
    await display.screenshot({ path: `${SCREENSHOT_DIR}/room-display.png` });
    await card.getByRole('button', { name: 'Pause' }).click();
    expect(await card.getByTestId('room-state').innerText()).toBe('PAUSED');
    expect(await card.getByRole('button', { name: 'Resume' }).isVisible()).toBe(true);
    await context.close();
  });

  it('allows eight rooms, then disables adding; removing asks first', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' });
    await seedStorage(context, { 'tavrelin.tour.v1': 'complete' });
    const page = await context.newPage();
    await page.goto(`${served.origin}/rooms`);
    const field = page.getByPlaceholder('e.g. Quiz Participant 1');
    const add = page.getByRole('button', { name: 'Add room' });
    expect(await add.isDisabled()).toBe(true);
    for (let i = 1; i <= 8; i += 1) {
      await field.fill(`Participant ${i}`);
      await field.press('Enter');
      await page.getByRole('group', { name: `Room Participant ${i}` }).waitFor();
    }
    expect(await field.inputValue()).toBe('');
    await field.fill('Participant 9');
    expect(await add.isDisabled()).toBe(true);
    expect(await page.getByTestId('rooms-summary').innerText()).toContain('8');
    await page.screenshot({ path: `${SCREENSHOT_DIR}/rooms.png`, fullPage: true });

    const card = page.getByRole('group', { name: 'Room Participant 2' });
    await card.getByRole('button', { name: 'Remove' }).click();
    const confirm = page.getByRole('alertdialog', { name: 'Remove Participant 2?' });
    await confirm.getByRole('button', { name: 'Keep room' }).click();
    expect(await page.getByTestId('room-card').count()).toBe(8);
    await card.getByRole('button', { name: 'Remove' }).click();
    await page.getByRole('alertdialog', { name: 'Remove Participant 2?' }).getByRole('button', { name: 'Remove room' }).click();
    expect(await page.getByTestId('room-card').count()).toBe(7);
    expect(await add.isDisabled()).toBe(false);
    await context.close();
  });

  it('Start keeps minutes added before it, and a room paused in overtime offers Resume', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' });
    const now = Date.now();
    const timer = (t: Record<string, unknown>) => ({ durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false, ...t });
    await seedStorage(context, {
      'tavrelin.tour.v1': 'complete',
      'tavrelin.timer-rooms.v1': {
        revision: 2,
        updatedAt: now,
        rooms: [
          { id: 'ready-room', name: 'Ready', createdAt: now, timer: timer({}) },
          { id: 'late-room', name: 'Late', createdAt: now, timer: timer({ durationSeconds: 60, started: true, endsAt: now - 61_000 }) },
        ],
      },
    });
    const page = await context.newPage();
    await page.goto(`${served.origin}/rooms`);

    const ready = page.getByRole('group', { name: 'Room Ready' });
    await ready.getByRole('button', { name: '+1 min' }).click();
    await ready.getByRole('button', { name: '+1 min' }).click();
    expect(await ready.getByTestId('room-digits').innerText()).toBe('07:00');
    await ready.getByRole('button', { name: 'Start' }).click();
    expect(await ready.getByTestId('room-digits').innerText()).toMatch(/^0(7:00|6:5\d)$/);

    const late = page.getByRole('group', { name: 'Room Late' });
    expect(await late.getByTestId('room-state').innerText()).toBe('OVERTIME');
    await late.getByRole('button', { name: 'Pause' }).click();
    expect(await late.getByTestId('room-state').innerText()).toBe('PAUSED');
    const frozen = await late.getByTestId('room-digits').innerText();
    expect(frozen).toMatch(/^-01:0\d$/);
    await page.waitForTimeout(1100);
    expect(await late.getByTestId('room-digits').innerText()).toBe(frozen);
    expect(await page.getByTestId('rooms-summary').innerText()).toMatch(/1\s*running[\s\S]*1\s*paused/);
    await late.getByRole('button', { name: 'Resume' }).click();
    expect(await late.getByTestId('room-state').innerText()).toBe('OVERTIME');
    expect(await late.getByRole('button', { name: 'Pause' }).isVisible()).toBe(true);
    await context.close();
  });
});
