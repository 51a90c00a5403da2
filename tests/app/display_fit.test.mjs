// The stage clock fits its display window in the shipped app (its own
// Chromium and fonts): the Large Stage preset at 1:00:00 on a 1280×720
// monitor draws every digit inside the window.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/display_fit.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { go, openDisplay, screenshot, startApp, waitFor, useDesktop } from './lib/real_app.mjs';
import { runningTimer, stageOutput } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const SMALL_MONITOR = { id: 'monitor-1920-0', width: 1280, height: 720 };

const xvfb = useDesktop(work, { monitors: [{ width: 1920, height: 1080 }, { width: SMALL_MONITOR.width, height: SMALL_MONITOR.height }] });

/** Paused at exactly one hour, so the clock reads 1:00:00. */
const pausedAtOneHour = () => runningTimer(0, 7200, { endsAt: null, storedRemaining: 3600, pausedAt: Date.now() });

const LARGE_STAGE = stageOutput({
  monitorId: SMALL_MONITOR.id,
  preset: 'large-stage',
  settings: { timerSize: 'xlarge', fontWeight: 800, messageSize: 'large', timerPosition: 'centre' },
});

describe('stage clock in a display window of the shipped app', { timeout: 240_000 }, () => {
  test('Large Stage at 1:00:00 fits a 1280×720 display window', async () => {
    const { app, main } = await startApp({
      binary,
      work,
      display: xvfb.display,
      seed: { 'tavrelin.outputs.v1': [LARGE_STAGE], 'tavrelin.timer.v1': pausedAtOneHour() },
    });
    try {
      // Reload, so the main window's stores hold the seeded state the display will ask for.
      await go(main, '/');
      const display = await openDisplay(app, main, { monitorId: SMALL_MONITOR.id });
      const fit = await waitFor(
        async () => {
          const m = await display.evaluate(`(() => {
            const outer = document.querySelector('[data-testid="stage-digits"]');
            const inner = outer && outer.firstElementChild;
            if (!inner || inner.textContent !== '1:00:00') return null;
            const t = inner.getBoundingClientRect();
            return { width: innerWidth, height: innerHeight, left: t.left, right: t.right, top: t.top, bottom: t.bottom, scale: outer.getAttribute('data-fit-scale'), font: getComputedStyle(outer).fontSize };
          })()`);
          return m && m.width === SMALL_MONITOR.width ? m : null;
        },
        'the stage clock at 1:00:00 in a 1280-pixel window',
        60_000,
        250,
      );
      await screenshot(xvfb.display, path.join(work, 'display-fit-large-stage-1280x720.png'));
      assert.equal(fit.height, SMALL_MONITOR.height);
      assert.ok(fit.left >= 0, `first digit cut off: ${JSON.stringify(fit)}`);
      assert.ok(fit.right <= fit.width, `last digit cut off: ${JSON.stringify(fit)}`);
      assert.ok(fit.top >= 0 && fit.bottom <= fit.height, `digits leave the window: ${JSON.stringify(fit)}`);
      // Scaled down, but still a large clock: at least three quarters of the window wide.
      assert.ok(fit.right - fit.left > 0.75 * fit.width, `digits needlessly small: ${JSON.stringify(fit)}`);
    } finally {
      await app.kill();
    }
  });
});
