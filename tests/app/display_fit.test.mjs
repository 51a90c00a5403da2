// The stage clock fits its display window in the shipped app (its own
// Chromium and fonts): the Large Stage preset at 1:00:00 on a 1280×720
// monitor draws every digit inside the window.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/display_fit.test.mjs
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, freePort, makeHome, screenshot, startXvfb, waitFor } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const SMALL_MONITOR = { id: 'monitor-1920-0', width: 1280, height: 720 };

let xvfb;
before(async () => {
  mkdirSync(work, { recursive: true });
  xvfb = await startXvfb({ monitors: [{ width: 1920, height: 1080 }, { width: SMALL_MONITOR.width, height: SMALL_MONITOR.height }] });
});
after(async () => {
  await xvfb?.stop();
});

function pausedTimer(remaining) {
  const now = Date.now();
  return {
    sessionId: 'sc-fit',
    revision: 3,
    updatedAt: now,
    originalDuration: 7200,
    storedRemaining: remaining,
    endsAt: null,
    startedAt: now - 3_600_000,
    pausedAt: now,
    live: true,
    message: '',
    displayMode: 'timer',
    warningMode: 'automatic',
    customAmberAt: null,
    customBlinkAt: null,
  };
}

const LARGE_STAGE = {
  id: 'stage-display',
  name: 'Stage Display',
  type: 'physical',
  monitorId: SMALL_MONITOR.id,
  enabled: true,
  source: { kind: 'main' },
  preset: 'large-stage',
  settings: { timerSize: 'xlarge', fontWeight: 800, messageSize: 'large', timerPosition: 'centre' },
  overrides: {},
};

describe('stage clock in a display window of the shipped app', { timeout: 240_000 }, () => {
  test('Large Stage at 1:00:00 fits a 1280×720 display window', async () => {
    const app = new RealApp({ binary, home: makeHome(work), display: xvfb.display, port: await freePort() });
    try {
      const main = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`) && !url.includes('/display'));
      await main.waitForUi();
      const entries = { 'tavrelin.tour.v1': 'complete', 'tavrelin.outputs.v1': [LARGE_STAGE], 'tavrelin.timer.v1': pausedTimer(3600) };
      await main.evaluate(`(() => {
        const entries = ${JSON.stringify(entries)};
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, JSON.stringify(value));
        return true;
      })()`);

      const opened = await main.call('create_window', { label: 'tavrelin-output-stage-display', url: '/display?output=stage-display', monitorId: SMALL_MONITOR.id, fullscreen: true });
      assert.equal(opened.ok, true, JSON.stringify(opened));
      const display = await app.page((url) => url.includes('/display'));
      await display.waitForUi();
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
