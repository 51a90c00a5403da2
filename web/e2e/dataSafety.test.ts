// Shared state across several windows in a browser: cleared data stays
// cleared while display windows are open, a display opened during a
// blackout opens black, and every window agrees.

import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { defaultOutput } from '../stores/outputsModel';
import { outputsState, runningTimer, seededContext } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();

const freshContext = (values: Record<string, unknown> = {}): Promise<BrowserContext> => seededContext(served.browser, values, { width: 1280, height: 800 });

const scene = (page: Page) => page.getByTestId('stage-canvas').getAttribute('data-stage-scene');

const SHARED_KEYS = ['tavrelin.timer.v1', 'tavrelin.outputs.v1', 'tavrelin.outputs.live.v1', 'tavrelin.settings.v1', 'tavrelin.timer-rooms.v1'];

const storedShared = (page: Page) =>
  page.evaluate((keys) => keys.filter((key) => localStorage.getItem(key) !== null), SHARED_KEYS);

/** A timer that was set (revision above 0, so windows answer for it) but is not running. */
const setTimer = (seconds: number): unknown =>
  runningTimer(seconds, seconds, { sessionId: 'sc-e2e-set', revision: 3, updatedAt: Date.now() - 5000, endsAt: null, startedAt: null, live: false, message: 'OLD MESSAGE' });

function room(name: string, started = false): unknown {
  return {
    id: `room-${name}`,
    name,
    createdAt: Date.now() - 60_000,
    timer: { durationSeconds: 600, storedRemaining: 600, endsAt: started ? Date.now() + 600_000 : null, started },
  };
}

describe('clearing local data with display windows open', () => {
  it('nothing comes back: not from the displays, not on the next page', async () => {
    const old = {
      'tavrelin.timer.v1': setTimer(900),
      'tavrelin.settings.v1': { revision: 4, updatedAt: Date.now() - 5000, settings: { defaultQuickTimerSeconds: 420 } },
      'tavrelin.outputs.live.v1': outputsState([{ id: 'stage-display' }, { ...defaultOutput('output-foyer'), name: 'Foyer Screen' }]),
      'tavrelin.timer-rooms.v1': { revision: 2, updatedAt: Date.now() - 5000, rooms: [room('Breakout A')] },
    };
    const context = await freshContext(old);
    const main = await context.newPage();
    await main.goto(`${served.origin}/settings`);
    await main.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    // Two displays, opened as the consoles open them: with the timer state in the address.
    const hash = `#sc=${encodeURIComponent(JSON.stringify(old['tavrelin.timer.v1']))}`;
    const displays: Page[] = [];
    for (const output of ['stage-display', 'output-foyer']) {
      const display = await context.newPage();
      await display.setViewportSize({ width: 640, height: 360 });
      await display.goto(`${served.origin}/display?output=${output}${hash}`);
      await display.getByTestId('stage-digits').waitFor();
      expect(await display.getByTestId('stage-digits').innerText()).toBe('15:00');
      displays.push(display);
    }

    await main.getByRole('button', { name: 'Clear local data' }).click();
    await main.getByRole('alertdialog', { name: 'Clear all local data?' }).getByRole('button', { name: 'Clear data' }).click();
    await main.waitForURL(`${served.origin}/`);
    await main.getByRole('navigation', { name: 'Main' }).waitFor();

    // The displays were told: they reload without the old state in their address.
    for (const display of displays) {
      await display.waitForURL((url) => url.hash === '', { timeout: 5000 });
      await display.getByTestId('stage-digits').waitFor();
    }
    // Longer than the 3 s in which the timer used to come back.
    await main.waitForTimeout(3500);
    expect(await storedShared(main)).toEqual([]);
    for (const display of displays) expect(await display.getByTestId('stage-digits').innerText()).toBe('20:00');

    // Opening more pages asks every window for its state: none has any to give.
    const rooms = await context.newPage();
    await rooms.goto(`${served.origin}/rooms`);
    await rooms.getByText('No timer rooms yet').waitFor();
    const outputs = await context.newPage();
    await outputs.goto(`${served.origin}/outputs`);
    await outputs.getByRole('group', { name: 'Output Stage Display' }).waitFor();
    await main.goto(`${served.origin}/quick-timer`);
    await main.getByRole('button', { name: 'Start Timer' }).waitFor();
    await main.waitForTimeout(1500);
    expect(await outputs.getByRole('group', { name: 'Output Foyer Screen' }).count()).toBe(0);
    expect(await rooms.getByText('Breakout A').count()).toBe(0);
    expect(await main.getByText('07:00').count()).toBe(0);
    // The Quick Timer sets its default duration afresh: a new record, not the cleared one.
    const timer = await main.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.timer.v1') ?? 'null'));
    expect(timer).toMatchObject({ revision: 1, originalDuration: 1200, message: '' });
    expect((await storedShared(main)).filter((key) => key !== 'tavrelin.timer.v1')).toEqual([]);
    await context.close();
  });

  it('is not offered while a timer room is in use, and is once the room is reset', async () => {
    const context = await freshContext({ 'tavrelin.timer-rooms.v1': { revision: 2, updatedAt: Date.now() - 1000, rooms: [room('Breakout A', true)] } });
    const page = await context.newPage();
    await page.goto(`${served.origin}/settings`);
    await page.getByText('Reset or remove the running timer rooms before clearing Tavrelin data.').waitFor();
    expect(await page.getByRole('button', { name: 'Clear local data' }).count()).toBe(0);

    const rooms = await context.newPage();
    await rooms.goto(`${served.origin}/rooms`);
    await rooms.getByRole('button', { name: 'Reset' }).click();
    await page.getByRole('button', { name: 'Clear local data' }).waitFor({ timeout: 3000 });
    await context.close();
  });
});

describe('a display opened during a blackout', () => {
  it('opens black 61 seconds after the blackout, and a reloaded operator page agrees', async () => {
    const context = await freshContext();
    await context.clock.install({ time: Date.now() });
    const main = await context.newPage();
    await main.goto(`${served.origin}/outputs`);
    const card = main.getByRole('group', { name: 'Output Stage Display' });
    await card.getByRole('button', { name: 'Blackout', exact: true }).click();
    await card.getByRole('button', { name: 'Blackout on' }).waitFor();
    // A display that was open all along stays black.
    const early = await context.newPage();
    await early.setViewportSize({ width: 640, height: 360 });
    await early.goto(`${served.origin}/display`);
    await early.waitForFunction(() => document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene') === 'black');

    await context.clock.fastForward(61_000);

    const late = await context.newPage();
    await late.setViewportSize({ width: 640, height: 360 });
    await late.goto(`${served.origin}/display`);
    await late.waitForFunction(() => document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene') === 'black', null, { timeout: 5000 });
    await late.screenshot({ path: `${SCREENSHOT_DIR}/display-opened-during-blackout.png` });

    // The operator reloads: the card still reads Blackout on, and one press brings the timer back everywhere.
    await main.reload();
    await card.getByRole('button', { name: 'Blackout on' }).waitFor({ timeout: 5000 });
    expect(await card.getByTestId('output-status').innerText()).toBe('Blackout');
    await card.getByRole('button', { name: 'Blackout on' }).click();
    for (const display of [early, late]) {
      await display.waitForFunction(() => document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene') !== 'black', null, { timeout: 3000 });
    }
    expect(await scene(late)).toBe(await scene(early));
    await context.close();
  });
});
