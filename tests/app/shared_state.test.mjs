// Shared state between the real app's windows, under its content policy and
// its own engine: clearing local data while a display window is open stays
// cleared, a display window opened during a blackout opens black, and media
// that would overflow the engine's storage is refused with the limit named.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/shared_state.test.mjs
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { bodyText, click, go, openDisplay, screenshot, startApp, waitFor, useDesktop } from './lib/real_app.mjs';
import { runningTimer } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const xvfb = useDesktop(work, { monitors: [{ width: 1280, height: 800 }] });

const scene = `document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene') ?? null`;
const digits = `document.querySelector('[data-testid="stage-digits"]')?.textContent ?? null`;
const stored = (key) => `localStorage.getItem(${JSON.stringify(key)})`;

/** An idle timer that was set to 15 minutes: windows holding it answer requests with it. */
const setTimer = () => runningTimer(900, 900, { sessionId: 'sc-app-set', revision: 3, endsAt: null, startedAt: null, live: false });

describe('shared state between windows of the real app', { timeout: 240_000 }, () => {
  test('Clear local data with a display window open: the timer key stays cleared', async () => {
    const timer = setTimer();
    const { app, main } = await startApp({ binary, work, display: xvfb.display, seed: { 'tavrelin.timer.v1': timer } });
    try {
      await go(main, '/settings');
      const display = await openDisplay(app, main, { url: `/display?output=stage-display#sc=${encodeURIComponent(JSON.stringify(timer))}` });
      await waitFor(async () => (await display.evaluate(digits)) === '15:00', 'the display showing the set timer');

      await waitFor(() => click(main, 'Clear local data'), 'the Clear local data button');
      await waitFor(() => click(main, 'Clear data', `document.querySelector('[role="alertdialog"]')`), 'the Clear data button');
      await waitFor(() => main.evaluate(`location.pathname === '/' && !!document.querySelector('nav')`), 'the main window at home');

      // The display reloads without its address state and shows a fresh timer.
      await waitFor(async () => (await display.evaluate(`location.hash === '' && (${digits})`)) === '20:00', 'the display to drop the cleared timer', 10_000);
      // Longer than the 3 s in which the timer used to come back.
      await new Promise((resolve) => setTimeout(resolve, 4000));
      assert.equal(await main.evaluate(stored('tavrelin.timer.v1')), null);
      assert.equal(await display.evaluate(stored('tavrelin.timer.v1')), null);
      assert.equal(await display.evaluate(digits), '20:00');

      // The page's icon is served, so no load asks for a missing file.
      const iconWidth = `new Promise((resolve) => { const icon = new Image(); icon.onload = () => resolve(icon.naturalWidth); icon.onerror = () => resolve(0); icon.src = document.querySelector('link[rel="icon"]').href; })`;
      assert.equal(await main.evaluate(iconWidth), 64);
    } finally {
      await app.kill();
    }
  });

  test('a display window opened more than a minute into a blackout opens black', async () => {
    const { app, main } = await startApp({ binary, work, display: xvfb.display });
    try {
      await go(main, '/outputs');
      // The blackout is switched on as if 61 seconds ago: the page's clock is set back for that one change.
      await main.evaluate(`(() => { const real = Date.now; window.__realNow = real; Date.now = () => real.call(Date) - 61000; return true; })()`);
      await waitFor(() => click(main, 'Blackout', `document.querySelector('[aria-label="Output Stage Display"]')`), 'the Blackout button');
      await waitFor(() => main.evaluate(`${bodyText}.includes('Blackout on')`), 'the card to read Blackout on');
      await main.evaluate(`(() => { Date.now = window.__realNow; return true; })()`);
      const mirror = JSON.parse(await main.evaluate(stored('tavrelin.outputs.live.v1')));
      assert.equal(mirror.outputs[0].blackout, true);
      assert.ok(Date.now() - mirror.updatedAt > 60_000, 'the stored blackout is more than a minute old');

      const display = await openDisplay(app, main);
      await waitFor(async () => (await display.evaluate(scene)) === 'black', 'the new display window to be black', 10_000);
      await screenshot(xvfb.display, path.join(work, 'display-opened-during-blackout.png'));
      // It stays black: nothing later brings the countdown back while the operator's card reads Blackout on.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal(await display.evaluate(scene), 'black');
    } finally {
      await app.kill();
    }
  });

  test('the engine keeps at least the storage Tavrelin counts on, and a background that would overflow it is refused', async () => {
    const { app, main } = await startApp({ binary, work, display: xvfb.display });
    try {
      // What this engine lets one origin keep, in characters (measured, then freed).
      const quota = await main.evaluate(`(() => {
        let size = 0, chunk = 1 << 20, i = 0;
        while (chunk >= 16) {
          try { localStorage.setItem('__quota' + i, 'x'.repeat(chunk)); size += chunk + ('__quota' + i).length; i += 1; }
          catch { chunk >>= 1; }
        }
        for (let k = 0; k < i; k += 1) localStorage.removeItem('__quota' + k);
        return size;
      })()`);
      assert.ok(quota >= 5_000_000, `the engine keeps ${quota} characters`);

      await go(main, '/outputs');
      await waitFor(() => click(main, 'Appearance & branding'), 'the Appearance & branding button');
      await waitFor(() => main.evaluate(`!!document.querySelector('input[type="file"][accept*="video"]')`), 'the background file field');
      // 2.9 MB is within the 3 MB a video may have, but kept twice it cannot fit.
      const video = path.join(work, 'background.mp4');
      writeFileSync(video, Buffer.alloc(2_900_000, 7));
      const { root } = await main.send('DOM.getDocument', {});
      const { nodeId } = await main.send('DOM.querySelector', { nodeId: root.nodeId, selector: 'input[type="file"][accept*="video"]' });
      await main.send('DOM.setFileInputFiles', { nodeId, files: [video] });
      await waitFor(() => main.evaluate(`${bodyText}.includes("That file does not fit in Tavrelin's storage on this device (5 MB in all")`), 'the storage sentence');
      const saved = JSON.parse(await main.evaluate(stored('tavrelin.outputs.v1')) ?? '[]');
      assert.equal(saved.some((output) => output.settings?.backgroundMediaDataUrl), false, 'nothing half-stored');
      assert.equal(await main.evaluate(`${bodyText}.includes('Choose background')`), true, 'the earlier (empty) background is kept');
    } finally {
      await app.kill();
    }
  });

  test('Settings: Clear local data waits while a timer room is in use; the default quick timer stays within 24 hours', async () => {
    const now = Date.now();
    const room = { id: 'room-a', name: 'Breakout A', createdAt: now, timer: { durationSeconds: 600, storedRemaining: 600, endsAt: now + 600_000, started: true } };
    const { app, main } = await startApp({ binary, work, display: xvfb.display, seed: { 'tavrelin.timer-rooms.v1': { revision: 2, updatedAt: now, rooms: [room] } } });
    try {
      await go(main, '/settings');
      await waitFor(() => main.evaluate(`${bodyText}.includes('Reset or remove the running timer rooms before clearing Tavrelin data.')`), 'the rooms sentence');
      assert.equal(await click(main, 'Clear local data'), false, 'no Clear local data button');

      // Typed as a person would: the field's value, then Enter.
      await main.evaluate(`(() => {
        const field = [...document.querySelectorAll('input')].find((i) => i.labels?.[0]?.textContent.includes('Default quick timer') || i.getAttribute('aria-label') === 'Default quick timer');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '99:99:99');
        field.dispatchEvent(new Event('input', { bubbles: true }));
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
        return true;
      })()`);
      await waitFor(() => main.evaluate(`${bodyText}.includes('The default quick timer can be at most 24:00:00 (24 hours).')`), 'the 24-hour sentence');
      assert.equal(await main.evaluate(stored('tavrelin.settings.v1')), null, 'nothing stored');
    } finally {
      await app.kill();
    }
  });
});
