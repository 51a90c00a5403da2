// The countdown digits fit their box on every stage preset and window size,
// for the widest clocks ("9:59:59", an hour and more of overtime with its
// sign), on the stage display and on the room display: the drawn text never
// runs past the edge of the space it has.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { presetSettings, type PresetKey } from '../stores/outputsModel';
import { outputsState, postChannelState, runningTimer, seedStorage } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();

const WINDOWS = [
  { width: 1280, height: 720 },
  { width: 1024, height: 768 },
  { width: 800, height: 600 },
  { width: 1920, height: 1080 },
] as const;
const PRESETS: PresetKey[] = ['standard', 'large-stage', 'confidence', 'audience'];
// Paused clocks, so the text is known: 1:00:27, 9:59:59, 1:00:00 over time.
const CLOCKS = [
  { remaining: 3627, text: '1:00:27' },
  { remaining: 35_999, text: '9:59:59' },
  { remaining: -3600, text: '-1:00:00' },
] as const;

interface Fit {
  text: string;
  textLeft: number;
  textRight: number;
  boxLeft: number;
  boxRight: number;
  canvasRight: number;
}

async function measure(page: Page, testId: string): Promise<Fit> {
  return page.getByTestId(testId).evaluate((outer) => {
    const inner = outer.firstElementChild as HTMLElement;
    const t = inner.getBoundingClientRect();
    const b = outer.getBoundingClientRect();
    return { text: inner.textContent ?? '', textLeft: t.left, textRight: t.right, boxLeft: b.left, boxRight: b.right, canvasRight: document.documentElement.clientWidth };
  });
}

function expectFits(fit: Fit, label: string) {
  expect(fit.textLeft, label).toBeGreaterThanOrEqual(fit.boxLeft - 0.5);
  expect(fit.textRight, label).toBeLessThanOrEqual(fit.boxRight + 0.5);
  expect(fit.textLeft, label).toBeGreaterThanOrEqual(0);
  expect(fit.textRight, label).toBeLessThanOrEqual(fit.canvasRight);
}

const pausedTimer = (remaining: number, revision: number) => runningTimer(remaining, 36_000, { endsAt: null, storedRemaining: remaining, pausedAt: Date.now(), revision });

describe('clock digits fit their box', () => {
  it.each(WINDOWS)('stage display, every preset, at $width×$height', async (size) => {
    const context = await served.browser.newContext({ viewport: size, locale: 'en-GB' });
    for (const preset of PRESETS) {
      const page = await context.newPage();
      await page.goto(`${served.origin}/`);
      await page.evaluate(
        ([outputs, timer]) => {
          localStorage.setItem('tavrelin.outputs.live.v1', JSON.stringify(outputs));
          localStorage.setItem('tavrelin.timer.v1', JSON.stringify(timer));
        },
        [outputsState([{ id: 'stage-display', preset, settings: presetSettings(preset) }], 10 + PRESETS.indexOf(preset) * 10), pausedTimer(CLOCKS[0].remaining, 100)] as const,
      );
      await page.goto(`${served.origin}/display?output=stage-display`);
      await page.getByTestId('stage-digits').waitFor();
      let revision = 100;
      for (const clock of CLOCKS) {
        revision += 1;
        await postChannelState(page, 'tavrelin-live', pausedTimer(clock.remaining, revision));
        await expect.poll(() => page.getByTestId('stage-digits').innerText()).toBe(clock.text);
        await page.waitForTimeout(100);
        expectFits(await measure(page, 'stage-digits'), `${preset} ${clock.text} at ${size.width}×${size.height}`);
        if (preset === 'large-stage' && size.width === 1280) await page.screenshot({ path: `${SCREENSHOT_DIR}/fit-large-stage-1280-${clock.remaining}.png` });
      }
      await page.close();
    }
    await context.close();
  });

  it.each([
    { width: 1280, height: 720 },
    { width: 800, height: 600 },
    { width: 640, height: 360 },
  ])('room display at $width×$height', async (size) => {
    const now = Date.now();
    const room = (storedRemaining: number) => ({
      revision: 1,
      updatedAt: now,
      rooms: [{ id: 'hall', name: 'Main hall', createdAt: now, timer: { durationSeconds: 86_400, storedRemaining, endsAt: null, started: true } }],
    });
    const context = await served.browser.newContext({ viewport: size, locale: 'en-GB' });
    await seedStorage(context, { 'tavrelin.timer-rooms.v1': room(86_400) });
    const page = await context.newPage();
    await page.goto(`${served.origin}/room-display?room=hall`);
    await page.getByTestId('room-canvas-digits').waitFor();
    let updatedAt = now;
    for (const [remaining, text] of [
      [86_400, '24:00:00'],
      [-86_400, '-24:00:00'],
      [35_999, '9:59:59'],
    ] as const) {
      updatedAt += 1000;
      await postChannelState(page, 'tavrelin-timer-rooms', { ...room(remaining), updatedAt, revision: updatedAt });
      await expect.poll(() => page.getByTestId('room-canvas-digits').innerText()).toBe(text);
      await page.waitForTimeout(100);
      expectFits(await measure(page, 'room-canvas-digits'), `${text} at ${size.width}×${size.height}`);
    }
    await page.screenshot({ path: `${SCREENSHOT_DIR}/fit-room-${size.width}.png` });
    await context.close();
  });
});
