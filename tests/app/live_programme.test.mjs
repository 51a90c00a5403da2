// A live programme in the real app: killed in the middle of a programme, the
// next start ends it at the last moment it was known to run, writes its
// report once and completes the programme; and a ProPresenter that never
// answers does not hold up the countdown.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/live-work node --test tests/app/live_programme.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, freePort, makeHome, screenshot, storedOnDisk, waitFor, useDesktop, clickButtonExpression } from './lib/real_app.mjs';
import { readyProgramme } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/live-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const PROGRAMME_ID = 'prg-real-live';
const programme = (macroId = '') =>
  readyProgramme(PROGRAMME_ID, 'Real Service', ['Welcome', 'Talk', 'Close'], { item: (order) => (macroId ? { proPresenterMacroId: `${macroId}-${order}` } : {}) });

const clickButton = clickButtonExpression;
const stored = (key) => `JSON.parse(localStorage.getItem(${JSON.stringify(key)}) ?? 'null')`;

const xvfb = useDesktop(work);

async function launchApp(home) {
  const app = new RealApp({ binary, home, display: xvfb.display, port: await freePort() });
  const page = await app.page((url) => url.startsWith(`${APP_ORIGIN}/`));
  await page.waitForUi();
  return { app, page };
}

async function click(page, name) {
  await waitFor(() => page.evaluate(clickButton(name)), `the button "${name}"`);
}

/** Seeds storage, opens the pre-live check, launches and starts the first item; answers the click instant. */
async function launchAndStart(page, seed) {
  await page.evaluate(`(() => {
    const seed = { 'tavrelin.tour.v1': 'complete', ...${JSON.stringify(seed)} };
    for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
    location.assign('/programmes/${PROGRAMME_ID}/start');
  })()`);
  await waitFor(() => page.evaluate(`document.body.innerText.includes('Pre-live check.')`), 'the pre-live check');
  await click(page, 'Launch Programme');
  await waitFor(() => page.evaluate(`location.pathname === '/programmes/${PROGRAMME_ID}/live'`), 'the live console');
  // The click instant is read in the page just before the click: the start
  // may happen inside the click itself.
  try {
    return await waitFor(
      () => page.evaluate(`(() => { const at = Date.now(); return (${clickButton('Start first item')}) ? at : false; })()`),
      'the button "Start first item"',
    );
  } catch (error) {
    const seen = await page.evaluate(`JSON.stringify({ path: location.pathname, text: document.body.innerText.slice(0, 1500), session: localStorage.getItem('tavrelin.livesession.v1') })`).catch(() => 'unreadable');
    await screenshot(xvfb.display, path.join(work, 'live-no-start-button.png')).catch(() => {});
    throw new Error(`${error.message}\nThe page showed: ${seen}`);
  }
}

describe('a live programme in the real app', { timeout: 240000 }, () => {
  test('killed mid-programme, the next start ends it at its last known running moment with one report', async () => {
    const home = makeHome(work);
    const first = await launchApp(home);
    await launchAndStart(first.page, { 'tavrelin.programmes.v1': [programme()] });
    await waitFor(() => first.page.evaluate(`${stored('tavrelin.livesession.v1')}?.currentItemId !== null`), 'the first item to start');
    await click(first.page, 'Next item');
    await waitFor(() => first.page.evaluate(`${stored('tavrelin.livesession.v1')}.items[1].status === 'current'`), 'the second item');
    await click(first.page, '+1 min');
    await waitFor(() => first.page.evaluate(`${stored('tavrelin.livesession.v1')}.items[1].adjustedDuration === 660`), 'the allocation change');
    const before = await first.page.evaluate(stored('tavrelin.livesession.v1'));
    await screenshot(xvfb.display, path.join(work, 'live-before-kill.png'));
    // Local storage reaches the disk some seconds after the write, later on a
    // busy machine: the kill comes once the last write is there.
    await waitFor(() => storedOnDisk(home, `"updatedAt":${before.updatedAt}`), 'the last write to reach the disk', 60000, 250);
    first.page.close();
    await first.app.kill('SIGKILL');

    const second = await launchApp(home);
    try {
      await waitFor(() => second.page.evaluate(`${stored('tavrelin.livesession.v1')}?.status === 'completed'`), 'the left session to be ended');
      const after = await second.page.evaluate(stored('tavrelin.livesession.v1'));
      const lastKnown = Math.max(before.items[1].actualStart, before.updatedAt);
      assert.equal(after.id, before.id);
      assert.equal(after.actualEnd, lastKnown);
      assert.deepEqual(after.items.map((i) => i.status), ['completed', 'completed', 'not-run']);
      assert.equal(after.items[1].actualEnd, lastKnown);

      const reports = await second.page.evaluate(stored('tavrelin.reports.v1'));
      assert.deepEqual(reports.map((r) => r.id), [before.id]);
      assert.equal(reports[0].actualEnd, lastKnown);
      const programmes = await second.page.evaluate(stored('tavrelin.programmes.v1'));
      assert.equal(programmes[0].status, 'completed');
      const activity = await second.page.evaluate(stored('tavrelin.activity.v1'));
      assert.equal(activity.filter((e) => e.action === 'Programme ended').length, 0);
      assert.equal(await second.page.evaluate(`${stored('tavrelin.timer.v1')}.live`), false);

      // A reload of the same run changes nothing and writes no second report.
      await second.page.evaluate('location.reload()');
      await second.page.waitForUi();
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal((await second.page.evaluate(stored('tavrelin.reports.v1'))).length, 1);
    } finally {
      second.page.close();
      await second.app.kill();
    }
  });

  test('a ProPresenter that never answers does not delay the countdown', async () => {
    const requests = [];
    const held = [];
    const silent = net.createServer((socket) => {
      held.push(socket);
      socket.on('data', (data) => requests.push(data.toString().split('\r\n')[0]));
      socket.on('error', () => {});
    });
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const port = silent.address().port;
    const home = makeHome(work);
    const { app, page } = await launchApp(home);
    try {
      const settings = {
        revision: 5,
        updatedAt: Date.now(),
        settings: {
          proPresenterEnabled: true,
          proPresenterHost: '127.0.0.1',
          proPresenterPort: port,
          proPresenterLaunchMacroId: 'launch-macro',
          proPresenterEndMacroId: 'end-macro',
        },
      };
      const clicked = await launchAndStart(page, { 'tavrelin.programmes.v1': [programme('item-macro')], 'tavrelin.settings.v1': settings });
      await waitFor(() => page.evaluate(`${stored('tavrelin.timer.v1')}?.live === true`), 'the countdown to start', 5000);
      const timer = await page.evaluate(stored('tavrelin.timer.v1'));
      const startDelay = timer.startedAt - clicked;
      console.log(`countdown started ${startDelay} ms after "Start first item" with ProPresenter silent`);
      assert.ok(startDelay >= 0 && startDelay < 1000, `the countdown started ${startDelay} ms after the click`);
      assert.equal(timer.originalDuration, 600);
      await waitFor(() => requests.some((r) => r.startsWith('GET /v1/macro/item-macro-0/trigger ')), 'the item macro request');
      assert.ok(requests.some((r) => r.startsWith('GET /v1/macro/launch-macro/trigger ')), 'the launch macro was fired');

      // Moving on while the earlier requests still hang is immediate too.
      const before = Date.now();
      await click(page, 'Next item');
      await waitFor(() => page.evaluate(`${stored('tavrelin.livesession.v1')}.items[1].status === 'current'`), 'the next item', 3000);
      const moved = (await page.evaluate(stored('tavrelin.timer.v1'))).startedAt - before;
      console.log(`next item started ${moved} ms after the click`);
      assert.ok(moved < 1000);
      await screenshot(xvfb.display, path.join(work, 'live-propresenter-silent.png'));
    } finally {
      page.close();
      await app.kill();
      for (const socket of held) socket.destroy();
      silent.close();
    }
  });
});
