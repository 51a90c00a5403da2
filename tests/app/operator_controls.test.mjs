// Operator controls in the shipped app (its Chromium 102, its content
// policy): timer rooms do what their buttons say, a sent quick message leaves
// the field, the countdown is drawn in a readable shade, and focus lands on
// the new page after End Timer.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/operator_controls.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { click, go, startApp as startRealApp, waitFor, useDesktop } from './lib/real_app.mjs';
import { runningTimer } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const xvfb = useDesktop(work);

const startApp = (seed) => startRealApp({ binary, work, display: xvfb.display, seed });

/** Opens a route and waits for its page heading. */
async function open(page, route) {
  await go(page, route);
  await waitFor(() => page.evaluate(`!!document.querySelector('main h1')`), `the heading of ${route}`);
}

const card = (name) => `document.querySelector('[aria-label=${JSON.stringify(`Room ${name}`)}]')`;
const cardText = (name, testId) => `(${card(name)}?.querySelector('[data-testid=${JSON.stringify(testId)}]')?.textContent ?? '')`;

function room(id, name, timer) {
  return { id, name, createdAt: Date.now(), timer: { durationSeconds: 300, storedRemaining: 300, endsAt: null, started: false, ...timer } };
}

describe('operator controls in the shipped app', { timeout: 240_000 }, () => {
  test('rooms: minutes added before Start are kept; pausing in overtime freezes the room and offers Resume', async () => {
    const now = Date.now();
    const { app, main } = await startApp({
      'tavrelin.timer-rooms.v1': { revision: 1, updatedAt: now, rooms: [room('ready', 'Ready', {}), room('late', 'Late', { durationSeconds: 60, started: true, endsAt: now - 61_000 })] },
    });
    try {
      await open(main, '/rooms');
      await waitFor(() => click(main, '+1 min', card('Ready')), 'the first +1 min');
      await click(main, '+1 min', card('Ready'));
      await waitFor(async () => (await main.evaluate(cardText('Ready', 'room-digits'))) === '07:00', 'the ready room at 07:00');
      assert.equal(await click(main, 'Start', card('Ready')), true);
      await waitFor(async () => /^0(7:00|6:5\d)$/.test(await main.evaluate(cardText('Ready', 'room-digits'))), 'the room running from 07:00');

      assert.equal(await main.evaluate(cardText('Late', 'room-state')), 'overtime');
      assert.equal(await click(main, 'Pause', card('Late')), true);
      await waitFor(async () => (await main.evaluate(cardText('Late', 'room-state'))) === 'paused', 'the late room paused');
      const frozen = await main.evaluate(cardText('Late', 'room-digits'));
      await new Promise((r) => setTimeout(r, 1200));
      assert.equal(await main.evaluate(cardText('Late', 'room-digits')), frozen, 'the paused room keeps its time');
      assert.equal(await click(main, 'Resume', card('Late')), true, 'the paused room offers Resume');
      await waitFor(async () => (await main.evaluate(cardText('Late', 'room-state'))) === 'overtime', 'the late room counting on');
    } finally {
      await app.kill();
    }
  });

  test('live timer: a sent message leaves the field, the digits read on the light card, End Timer puts focus on the setup heading', async () => {
    const { app, main } = await startApp({ 'tavrelin.timer.v1': runningTimer(900), 'tavrelin.theme.v1': 'light' });
    try {
      await open(main, '/live');
      await waitFor(() => main.evaluate(`document.getElementById('custom-message') instanceof HTMLInputElement`), 'the message field');
      // Type as a person would: React follows the native input event.
      await main.evaluate(`(() => {
        const field = document.getElementById('custom-message');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'Five minutes, please');
        field.dispatchEvent(new Event('input', { bubbles: true }));
        return true;
      })()`);
      assert.equal(await click(main, 'Ticker'), true);
      await waitFor(() => main.evaluate(`document.body.innerText.includes('Ticker: Five minutes, please')`), 'the ticker message');
      assert.equal(await main.evaluate(`document.getElementById('custom-message').value`), '');

      // The default green (#22c55e, 2.3:1 on white) is drawn in a darker shade that reads (at least 4.5:1).
      const colour = await main.evaluate(`getComputedStyle(document.querySelector('[data-testid="countdown"]')).color`);
      const [r, g, b] = colour.match(/\d+/g).map(Number);
      const channel = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      const luminance = 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
      assert.ok(1.05 / (luminance + 0.05) >= 4.5, `countdown colour ${colour} on white`);

      assert.equal(await click(main, 'End Timer'), true);
      await waitFor(() => click(main, 'End Timer', `document.querySelector('[role=alertdialog]')`), 'the End Timer confirmation');
      await waitFor(() => main.evaluate(`location.pathname === '/quick-timer'`), 'the setup page');
      const probe = `document.activeElement && document.activeElement.tagName + ': ' + document.activeElement.textContent`;
      await waitFor(async () => (await main.evaluate(probe)) === 'H1: Quick Timer', 'focus on the setup heading', 5000).catch(async (e) => {
        throw new Error(`${e.message}: ${await main.evaluate(probe)} visibility=${await main.evaluate('document.visibilityState')} hasFocus=${await main.evaluate('document.hasFocus()')}`);
      });
    } finally {
      await app.kill();
    }
  });
});
