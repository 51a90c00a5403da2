// Output windows in the real executable on a desktop of two monitors side by
// side (1920×1080 main, 1280×720 to its right), driven over DevTools.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/output_windows.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { bodyText, click, go, listWindows, runOnDisplay, screenshot, startApp as startWith, waitFor, useDesktop } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const STAGE_LABEL = 'tavrelin-output-stage-display';

const xvfb = useDesktop(work, { monitors: [{ width: 1920, height: 1080 }, { width: 1280, height: 720 }] });

const startApp = (seed = {}) => startWith({ binary, work, display: xvfb.display, seed });
const windows = listWindows;

describe('output windows on the monitors of the display', { timeout: 240_000 }, () => {
  test('the output manager lists the monitors; the stage display opens frameless and full screen on the secondary one; quitting closes it', async () => {
    const { app, main } = await startApp();
    try {
      const monitors = await main.call('list_monitors', {});
      assert.ok(monitors.ok);
      assert.deepEqual(
        monitors.value.map(({ id, name, x, y, width, height, scaleFactor, primary }) => ({ id, name, x, y, width, height, scaleFactor, primary })),
        [
          { id: 'monitor-0-0', name: 'Main Display', x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1, primary: true },
          { id: 'monitor-1920-0', name: 'External Display 1', x: 1920, y: 0, width: 1280, height: 720, scaleFactor: 1, primary: false },
        ],
      );
      const target = monitors.value[1];

      await go(main, '/outputs');
      await waitFor(() => click(main, 'Add output'), 'the Add output button');
      await waitFor(async () => {
        const text = await main.evaluate(bodyText);
        return text.includes(`${monitors.value.length} available`) && monitors.value.every((m) => text.includes(m.name)) ? text : null;
      }, 'every monitor in the Add Output dialog');
      await click(main, 'Cancel');

      // Assign the target monitor to the stage display, then open it.
      await waitFor(() => click(main, 'Assign display'), 'the Assign display button');
      await waitFor(() => main.evaluate(`${bodyText}.includes('Change Display')`), 'the Change Display dialog');
      await waitFor(
        () => main.evaluate(`(() => {
          const row = [...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.includes(${JSON.stringify(target.name)}));
          if (!row || row.disabled) return false;
          row.click();
          return true;
        })()`),
        'the target monitor row',
      );
      await waitFor(() => main.evaluate(`${bodyText}.includes(${JSON.stringify(`${target.name} · ${target.width} × ${target.height}`)})`), 'the assigned monitor on the card');
      await waitFor(() => click(main, 'Open display'), 'the Open display button');

      const stage = await waitFor(
        async () => (await windows(main)).find((w) => w.label === STAGE_LABEL && w.visible && w.fullScreen),
        'the stage display window',
        90_000,
        500,
      );
      assert.equal(stage.title, 'Stage Display — Tavrelin');
      assert.equal(stage.focused, false, 'a display on another monitor leaves the keyboard to the operator');
      const display = await app.page((url) => url.includes('/display'));
      await display.waitForUi();
      const geometry = await waitFor(
        async () => {
          const g = await display.evaluate(`({ x: window.screenX, y: window.screenY, width: window.innerWidth, height: window.innerHeight })`);
          return g.x === target.x && g.width === target.width && g.height === target.height ? g : null;
        },
        'the display window to fill its monitor',
        15_000,
      );
      assert.deepEqual(geometry, { x: target.x, y: target.y, width: target.width, height: target.height });
      assert.equal(await display.evaluate(`document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene')`), 'timer');
      const frameless = await xWindowIsFrameless(xvfb.display, 'Stage Display — Tavrelin');
      assert.equal(frameless, true, 'the stage display window asks for no decorations');
      await screenshot(xvfb.display, path.join(work, 'two-monitors-stage-display.png'));

      // Opening again only focuses it: still one stage display window.
      await click(main, 'Open display');
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await windows(main)).filter((w) => w.label === STAGE_LABEL).length, 1);

      // Quitting (closing the main window) ends the app with its output windows.
      // The app may end before the call answers.
      main.call('close_window', { label: 'main' }).catch(() => undefined);
      const exit = await app.waitForExit(20_000);
      assert.equal(exit.code, 0);
    } finally {
      await app.kill();
    }
  });

  test('an output assigned to a monitor that is not connected fails with the sentence', async () => {
    const now = Date.now();
    const output = {
      id: 'output-gone',
      name: 'Gone Screen',
      type: 'physical',
      monitorId: 'monitor-5000-0',
      enabled: true,
      source: { kind: 'room', roomId: 'room-1' },
      preset: 'standard',
      settings: {},
      overrides: {},
    };
    const room = { id: 'room-1', name: 'Breakout', createdAt: now, timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false } };
    const { app, main } = await startApp({
      'tavrelin.outputs.v1': [{ id: 'stage-display', name: 'Stage Display', type: 'physical', monitorId: null, enabled: true, source: { kind: 'main' }, preset: 'standard', settings: {}, overrides: {} }, output],
      'tavrelin.timer-rooms.v1': { revision: 1, updatedAt: now, rooms: [room] },
    });
    try {
      await go(main, '/rooms');
      await waitFor(() => main.evaluate(`${bodyText}.includes('The previously assigned screen is no longer connected.')`), 'the disconnected-screen warning');
      await waitFor(() => click(main, 'Identify screen'), 'the Identify screen button');
      await waitFor(() => main.evaluate(`${bodyText}.includes('Assigned monitor is not currently available: monitor-5000-0')`), 'the missing-monitor sentence');
      assert.equal((await windows(main)).some((w) => w.label.startsWith('tavrelin-output-')), false, 'no output window opened');

      const direct = await main.call('create_window', { label: 'tavrelin-output-gone', url: '/display', monitorId: 'monitor-5000-0', fullscreen: true });
      assert.deepEqual(direct, { ok: false, value: 'Assigned monitor is not currently available: monitor-5000-0' });
    } finally {
      await app.kill();
    }
  });
});

/** Whether the X window with this title carries Motif hints that switch decorations off. */
async function xWindowIsFrameless(display, title) {
  const run = (cmd, args) => runOnDisplay(display, cmd, args);
  const ids = (await run('xdotool', ['search', '--all', '--name', title]).catch(() => '')).split('\n').filter(Boolean);
  for (const id of ids) {
    const hints = await run('xprop', ['-display', display, '-id', id, '_MOTIF_WM_HINTS']).catch(() => '');
    // flags, functions, decorations, …: the decorations field counts when flag 2 is set.
    const m = /= (0x[0-9a-f]+|\d+), (0x[0-9a-f]+|\d+), (0x[0-9a-f]+|\d+)/i.exec(hints);
    if (m && (Number(m[1]) & 2) === 2 && Number(m[3]) === 0) return true;
  }
  return false;
}
