// The stage display on a desktop of three monitors side by side (1920×1080
// main, 1280×720, 1024×768): the live console's "Open Stage Display" uses the
// monitor the operator assigned, and a display whose monitor is unplugged
// keeps showing on the operator's monitor until the monitor returns.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/display_monitors.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import {
  bodyText,
  click,
  focusXWindow,
  go,
  isDisplayPage,
  listWindows,
  plugMonitor,
  pressKeys,
  screenshot,
  startApp,
  startXvfb,
  unplugMonitor,
  waitFor,
  xWindowsNamed, useDesktop } from './lib/real_app.mjs';
import { runningTimer, stageOutput } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const MONITORS = [{ width: 1920, height: 1080 }, { width: 1280, height: 720 }, { width: 1024, height: 768 }];
const THIRD_X = 1920 + 1280;
const STAGE_LABEL = 'tavrelin-output-stage-display';
const STAGE_TITLE = 'Stage Display — Tavrelin';

const xvfb = useDesktop(work, { monitors: MONITORS });

const stage = async (page) => (await listWindows(page)).find((w) => w.label === STAGE_LABEL);
const placeOf = (display) => display.evaluate('({ x: screenX, y: screenY, width: innerWidth, height: innerHeight })');

/** Starts the app with a running timer and the stage output on `monitorId`, presses "Open Stage Display" on the live console; resolves the display's page too. */
async function openStageFromConsole(monitorId) {
  const { app, main } = await startApp({
    binary, work, display: xvfb.display,
    seed: { 'tavrelin.outputs.v1': [stageOutput({ monitorId })], 'tavrelin.timer.v1': runningTimer(900) },
  });
  try {
    await go(main, '/live');
    await waitFor(() => click(main, 'Open Stage Display'), 'the Open Stage Display button');
    await waitFor(async () => (await stage(main))?.fullScreen, 'the stage display window', 60_000, 250);
    const display = await app.page(isDisplayPage('/display'));
    await display.waitForUi(60_000);
    return { app, main, display };
  } catch (error) {
    await app.kill();
    throw error;
  }
}

describe('the stage display across monitors', { timeout: 240_000 }, () => {
  test('opens on the assigned third monitor without the focus, moves to the main monitor when that one is unplugged, and goes back when it returns', async () => {
    const { app, main, display } = await openStageFromConsole(`monitor-${THIRD_X}-0`);
    try {
      await waitFor(async () => {
        const p = await placeOf(display);
        return p.x === THIRD_X && p.width === 1024 && p.height === 768;
      }, 'the display to fill the third monitor');
      const focus = async () => Object.fromEntries((await listWindows(main)).map((w) => [w.label, w.focused]));
      assert.deepEqual(await focus(), { main: true, [STAGE_LABEL]: false }, 'the operator keeps the focus');

      // Escape on a monitor of its own does nothing: the stage stays full screen.
      const [id] = await waitFor(() => xWindowsNamed(xvfb.display, STAGE_TITLE).then((ids) => ids.length && ids), 'the display X window');
      await pressKeys(xvfb.display, id, 'Escape');
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await stage(main)).fullScreen, true);
      // The operator goes back to the controls.
      const [mainId] = await xWindowsNamed(xvfb.display, 'Tavrelin');
      await focusXWindow(xvfb.display, mainId);
      await waitFor(async () => (await focus()).main, 'the main window to have the focus again');

      await unplugMonitor(xvfb.display, 2);
      const moved = await waitFor(async () => {
        const w = await stage(main);
        if (!w?.visible || w.fullScreen) return null;
        const p = await placeOf(display);
        return p.x >= 0 && p.x + p.width <= 1920 ? p : null;
      }, 'the display to move to the main monitor, windowed', 15_000, 200);
      assert.ok(moved.width < 1920);
      await waitFor(() => main.evaluate(`${bodyText}.includes('The monitor showing “Stage Display” was disconnected.')`), 'the notice in the main window');
      assert.match(await display.evaluate(`document.querySelector('[data-testid="stage-digits"]')?.textContent ?? ''`), /^1[45]:\d\d$/, 'the display keeps counting');
      await screenshot(xvfb.display, path.join(work, 'monitor-unplugged.png'));

      await plugMonitor(xvfb.display, 2, MONITORS[2], THIRD_X);
      await waitFor(async () => {
        const w = await stage(main);
        const p = await placeOf(display);
        return w?.fullScreen && p.x === THIRD_X && p.width === 1024;
      }, 'the display to return to its monitor', 15_000, 200);
      await waitFor(() => main.evaluate(`${bodyText}.includes('“Stage Display” is back on its monitor.')`), 'the notice that it is back');
      assert.deepEqual(await focus(), { main: true, [STAGE_LABEL]: false }, 'plugging back did not take the focus');
      display.close();
    } finally {
      await app.kill();
    }
  });

  test('without a connected assigned monitor, Open Stage Display keeps the usual choice: the first monitor that is not the main one', async () => {
    const { app, main, display } = await openStageFromConsole('monitor-9000-0');
    try {
      await waitFor(async () => (await placeOf(display)).x === 1920, 'the display on the second monitor');
      display.close();
    } finally {
      await app.kill();
    }
  });
});
