// The real executable under Xvfb, driven through its DevTools port.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/real_app.test.mjs
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  APP_ORIGIN,
  RealApp,
  dataFolder,
  freePort,
  makeHome,
  screenshot,
  startXvfb,
  waitFor, useDesktop } from './lib/real_app.mjs';
import { buildSettings } from '../accounts/run_service.mjs';
import { runningTimer } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

// The configured account service is named in connect-src (a build setting).
const ACCOUNT_ORIGIN = new URL(buildSettings().accountServiceUrl).origin;
const CSP =
  `default-src 'self'; connect-src 'self' tavrelin://localhost ${ACCOUNT_ORIGIN} https: ws: wss:; font-src 'self'; ` +
  "img-src 'self' tavrelin://localhost data: blob:; media-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'";

const xvfb = useDesktop(work);

async function launch(home) {
  return new RealApp({ binary, home, display: xvfb.display, port: await freePort() });
}

// The engine's fetch() refuses custom schemes; XMLHttpRequest reaches them.
const get = (url) => `new Promise((resolve, reject) => {
  const request = new XMLHttpRequest();
  request.open('GET', ${JSON.stringify(url)});
  request.onload = () => resolve(request.responseText);
  request.onerror = () => reject(new Error('request failed'));
  request.send();
})`;

// The status a WebSocket upgrade request gets from a room on loopback.
function upgradeStatus(port, target) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port,
      path: target,
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
      },
    });
    request.on('response', (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on('upgrade', (response, socket) => {
      socket.destroy();
      resolve(101);
    });
    request.on('error', reject);
    request.end();
  });
}

const isMainPage = (url) => url === `${APP_ORIGIN}/`;
const files = (home) => (existsSync(dataFolder(home)) ? readdirSync(dataFolder(home)) : []);
const readData = (home, name) => readFileSync(path.join(dataFolder(home), name), 'utf8');

describe('the running app', { timeout: 150000 }, () => {
  let home;
  let app;
  let main;

  before(async () => {
    home = makeHome(work);
    app = await launch(home);
    main = await app.page(isMainPage);
    await main.waitForUi();
  });
  after(async () => {
    main?.close();
    await app?.kill();
  });

  test('loads the embedded UI in the main window and marks the run', async () => {
    assert.equal(await main.windowLabel(), 'main');
    const runId = await main.call('app_run_id');
    assert.equal(runId.ok, true);
    assert.match(runId.value, new RegExp(`^${app.pid}-\\d{13}$`));
    assert.equal(readData(home, 'run-in-progress'), runId.value);
    assert.deepEqual(files(home).filter((f) => f !== 'WebView').sort(), ['run-in-progress']);
    assert.equal((await main.call('get_pending_crash_report')).value, null);
    await main.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))))');
    await screenshot(xvfb.display, path.join(work, 'real-app-main.png'));
  });

  test('paints its name, in the theme the operator chose, before the app code runs', async () => {
    await main.seed({ 'tavrelin.theme.v1': 'dark' });
    // Runs in each new document before its own scripts: notes the theme of
    // the first frame the window draws.
    await main.send('Page.enable');
    const { identifier } = await main.send('Page.addScriptToEvaluateOnNewDocument', {
      source: `requestAnimationFrame(() => {
        window.__firstFrame = {
          at: performance.now(),
          dark: document.documentElement.classList.contains('dark'),
          name: document.getElementById('boot')?.textContent ?? '',
          appShown: Boolean(document.querySelector('#root')?.firstElementChild),
        };
      })`,
    });
    try {
      await main.evaluate('setTimeout(() => location.reload(), 0); true');
      const { paint, start, frame } = await waitFor(
        () => main.evaluate(`(() => {
          const paint = performance.getEntriesByName('first-contentful-paint')[0];
          const start = performance.getEntriesByName('tavrelin:app-start')[0];
          return window.__firstFrame && paint && start && document.querySelector('#root')?.firstElementChild
            ? { paint: paint.startTime, start: start.startTime, frame: window.__firstFrame }
            : null;
        })()`),
        'the reloaded main page',
      );
      // The first frame is made (and handed to the compositor) before the app
      // code runs, and it shows the name on the dark theme. The paint entry is
      // the moment that frame reached the screen, which the compositor may
      // report a few milliseconds after the page's thread has moved on, so
      // it is not compared with the app's start.
      assert.equal(frame.dark, true);
      assert.equal(frame.name, 'Tavrelin');
      assert.equal(frame.appShown, false, 'the app was already drawn in the first frame');
      assert.ok(frame.at < start, `first frame at ${frame.at.toFixed(0)} ms, app code at ${start.toFixed(0)} ms`);
      assert.ok(paint > 0);
    } finally {
      await main.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
      await main.send('Page.disable');
      await main.evaluate("localStorage.removeItem('tavrelin.theme.v1'); true");
    }
  });

  test('a reload before the run is noted keeps the timer this run started, and ends the one the last run left', async () => {
    const runId = (await main.call('app_run_id')).value;
    const runKey = 'tavrelin.desktop.app-run.v1';
    // As if the first page of the run were reloaded before its start-up
    // clean-up had noted the run: the next page sees a fresh start.
    const reloadUnnoted = async (timer) => {
      await main.evaluate(`(() => {
        localStorage.removeItem(${JSON.stringify(runKey)});
        localStorage.setItem('tavrelin.timer.v1', ${JSON.stringify(JSON.stringify(timer))});
        setTimeout(() => location.reload(), 0);
        return true;
      })()`);
      await waitFor(() => main.evaluate(`localStorage.getItem(${JSON.stringify(runKey)}) === ${JSON.stringify(runId)}`), 'the start-up clean-up');
      await main.waitForUi();
      return main.evaluate(`JSON.parse(localStorage.getItem('tavrelin.timer.v1'))`);
    };
    try {
      const mine = await reloadUnnoted(runningTimer(600, 600, { sessionId: 'sc-this-run' }));
      assert.deepEqual([mine.sessionId, mine.live], ['sc-this-run', true], 'a timer started in this run keeps running');
      const left = await reloadUnnoted(runningTimer(600, 1200, { sessionId: 'sc-last-run' }));
      assert.deepEqual([left.sessionId, left.live], ['sc-last-run', false], 'the last run\'s timer is ended');
    } finally {
      await main.evaluate("localStorage.removeItem('tavrelin.timer.v1'); true");
    }
  });

  test('serves every page with the content policy, which blocks inline script', async () => {
    assert.equal(
      await main.evaluate(`document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content`),
      CSP,
    );
    const served = await main.evaluate(get('/some/client/route'));
    assert.ok(served.includes(`<meta http-equiv="Content-Security-Policy" content="${CSP}">`));
    const inlineRan = await main.evaluate(`new Promise((resolve) => {
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true';
      document.head.appendChild(script);
      setTimeout(() => resolve(window.__inlineRan === true), 100);
    })`);
    assert.equal(inlineRan, false);
    assert.match(await main.evaluate(get('/qwebchannel.js')), /QWebChannel/);
  });

  test('gives every WebChannel client of a page its own answers, so no second client takes the UI bridge away', async () => {
    await main.windowLabel(); // qwebchannel.js is loaded and the test client has joined
    const answers = await main.evaluate(`(async () => {
      const connect = () => new Promise((resolve) =>
        new QWebChannel(qt.webChannelTransport, (channel) => resolve(channel.objects.tavrelinBridge)));
      const ask = (bridge, callId) => new Promise((resolve) => {
        bridge.reply.connect((id, ok, json) => { if (id === callId) resolve({ ok, value: JSON.parse(json) }); });
        bridge.invoke(callId, 'app_run_id', '{}');
        setTimeout(() => resolve('no answer'), 3000);
      });
      const first = await connect();
      const second = await connect();
      return Promise.all([ask(first, 7000001), ask(second, 7000002)]);
    })()`);
    const runId = (await main.call('app_run_id')).value;
    assert.deepEqual(answers, [{ ok: true, value: runId }, { ok: true, value: runId }]);
  });

  test('opens a display window on a client route that shows the UI with its own bridge', async () => {
    const monitors = await main.call('list_monitors');
    assert.equal(monitors.ok, true);
    assert.equal(monitors.value[0].id, 'monitor-0-0');
    assert.equal(monitors.value[0].primary, true);
    assert.equal(monitors.value[0].width, 1920);

    const created = await main.call('create_window', {
      label: 'tavrelin-output-e2e',
      url: '/display?output=e2e',
      monitorId: 'monitor-0-0',
      fullscreen: true,
      decorations: false,
    });
    assert.deepEqual(created, { ok: true, value: { label: 'tavrelin-output-e2e', alreadyOpen: false } });
    const display = await app.page((url) => url.startsWith(`${APP_ORIGIN}/display`));
    try {
      await display.waitForUi();
      assert.equal(await display.windowLabel(), 'tavrelin-output-e2e');
      assert.equal(await display.evaluate('location.pathname'), '/display');
      const again = await main.call('create_window', { label: 'tavrelin-output-e2e', url: '/display' });
      assert.equal(again.value.alreadyOpen, true);
      const shared = await main.evaluate(`localStorage.setItem('tavrelin.e2e', 'shared'), true`);
      assert.equal(shared, true);
      assert.equal(await display.evaluate(`localStorage.getItem('tavrelin.e2e')`), 'shared');
    } finally {
      display.close();
    }
    assert.equal((await main.call('close_window', { label: 'tavrelin-output-e2e' })).value, true);
    await waitFor(async () => !(await app.targets()).some((t) => t.url.includes('/display')), 'the display to close');
  });

  test('lets only known windows use shell operations, while every window may use commands', async () => {
    assert.equal((await main.call('create_window', { label: 'guest', url: '/?window=guest' })).ok, true);
    const guest = await app.page((url) => url.endsWith('window=guest'));
    await guest.waitForUi();
    assert.equal(await guest.windowLabel(), 'guest');
    try {
      assert.deepEqual(await guest.call('list_monitors'), {
        ok: false,
        value: 'Tavrelin cannot use that feature in this window.',
      });
      assert.equal((await guest.call('create_window', { label: 'tavrelin-output-x', url: '/' })).ok, false);
      assert.equal((await guest.call('app_run_id')).ok, true);
      assert.deepEqual(await guest.call('no_such_command'), {
        ok: false,
        value: 'Tavrelin could not complete that request.',
      });
    } finally {
      guest.close();
    }
    const bad = await main.call('create_window', { label: 'tavrelin-output-y', url: 'https://example.com/' });
    assert.deepEqual(bad, { ok: false, value: 'Tavrelin could not open that window.' });
    const missing = await main.call('create_window', { label: 'tavrelin-output-y', monitorId: 'monitor-9-9' });
    assert.deepEqual(missing, { ok: false, value: 'Assigned monitor is not currently available: monitor-9-9' });
    await main.call('close_window', { label: 'guest' });
    const open = await main.call('list_windows');
    assert.deepEqual(
      open.value.map((w) => w.label),
      ['main'],
    );
  });

  test('carries the collaboration commands', async () => {
    assert.deepEqual(await main.call('get_collaboration_room'), { ok: true, value: null });
    assert.deepEqual(await main.call('list_collaboration_devices'), { ok: true, value: [] });
  });

  test('its room slows down a code guesser and runs with the raised descriptor limit', async () => {
    const started = await main.call('start_collaboration_room');
    assert.equal(started.ok, true);
    const room = started.value;
    try {
      const token = room.mediaSocketUrl.split('/ws/')[1].split('?')[0];
      const wrong = room.pin.replace(/^./, (d) => String((Number(d) + 1) % 10));
      const statuses = [];
      for (let i = 0; i < 6; i += 1) statuses.push(await upgradeStatus(room.port, `/ws/${token}?pin=${wrong}`));
      assert.deepEqual(statuses, [401, 401, 401, 401, 401, 429]);
      const limits = readFileSync(`/proc/${app.pid}/limits`, 'utf8');
      const [, soft, hard] = limits.match(/Max open files\s+(\S+)\s+(\S+)/);
      assert.equal(soft, hard);
    } finally {
      assert.deepEqual(await main.call('stop_collaboration_room'), { ok: true, value: null });
    }
  });

  test('answers bad arguments with the command sentence instead of failing', async () => {
    assert.deepEqual(await main.call('save_quiz_report', 'not json at all'), {
      ok: false,
      value: 'The quiz report is not valid.',
    });
    assert.deepEqual(await main.call('save_bundled_quiz_sample', { format: 'CSV' }), {
      ok: false,
      value: 'Unsupported sample format.',
    });
    assert.deepEqual(await main.call('save_quiz_report_pdf', { bytes: [1, 2, 'x'] }), {
      ok: false,
      value: 'The PDF quiz report is not valid.',
    });
  });
});

describe('leaving and coming back', { timeout: 150000 }, () => {
  test('quit_app ends with code 0, removes the marker and keeps the window state', async () => {
    const home = makeHome(work);
    const app = await launch(home);
    const main = await app.page(isMainPage);
    await main.waitForUi();
    assert.ok(files(home).includes('run-in-progress'));
    main.call('quit_app').catch(() => {});
    const { code } = await app.waitForExit();
    main.close();
    assert.equal(code, 0);
    assert.ok(!files(home).includes('run-in-progress'));
    // The window state sits with the app's other files in its data folder.
    const stateFile = path.join(dataFolder(home), '.window-state.json');
    const state = JSON.parse(readFileSync(stateFile, 'utf8'));
    assert.equal(state.main.width, 1200);
    assert.equal(state.main.height, 800);

    // The saved size comes back on the next start.
    state.main = { ...state.main, x: 40, y: 30, width: 1100, height: 760 };
    writeFileSync(stateFile, JSON.stringify(state));
    const again = await launch(home);
    const page = await again.page(isMainPage);
    await page.waitForUi();
    assert.deepEqual(await page.evaluate('[window.innerWidth, window.innerHeight]'), [1100, 760]);
    page.close();
    await again.kill('SIGTERM');
  });

  test('a killed run leaves exactly one report, and a second kill keeps the first', async () => {
    const home = makeHome(work);
    const first = await launch(home);
    await waitFor(() => files(home).includes('run-in-progress'), 'the run marker');
    await first.kill('SIGKILL');

    const second = await launch(home);
    const page = await second.page(isMainPage);
    await page.waitForUi();
    const report = await page.call('get_pending_crash_report');
    assert.equal(report.ok, true);
    assert.equal(report.value.summary, 'The previous Tavrelin session ended unexpectedly.');
    assert.equal(report.value.technicalDetail, 'Unexpected process termination detected during the next launch.');
    assert.equal(files(home).filter((f) => f.includes('crash')).length, 1);
    assert.equal(readData(home, 'run-in-progress'), (await page.call('app_run_id')).value);
    page.close();
    await second.kill('SIGKILL');

    const third = await launch(home);
    const again = await third.page(isMainPage);
    await again.waitForUi();
    assert.equal((await again.call('get_pending_crash_report')).value.id, report.value.id);
    assert.deepEqual(await again.call('delete_pending_crash_report'), { ok: true, value: null });
    assert.ok(!files(home).includes('pending-crash-report.json'));
    again.close();
    await third.kill('SIGKILL');
  });

  test('a planned update restart is not mistaken for a crash', async () => {
    const home = makeHome(work);
    const first = await launch(home);
    const page = await first.page(isMainPage);
    await page.waitForUi();
    assert.deepEqual(await page.call('prepare_for_update_restart'), { ok: true, value: null });
    assert.match(readData(home, 'update-restart-planned'), /^\d{13}$/);
    page.close();
    await first.kill('SIGKILL');

    const second = await launch(home);
    await waitFor(() => files(home).includes('run-in-progress') && !files(home).includes('update-restart-planned'),
      'the next start');
    assert.ok(!files(home).includes('pending-crash-report.json'));
    await second.kill('SIGKILL');
  });

  test('a native crash leaves the native-error report', async () => {
    const home = makeHome(work);
    const app = await launch(home);
    const page = await app.page(isMainPage);
    await page.waitForUi();
    page.close();
    const { signal } = await app.kill('SIGSEGV');
    assert.equal(signal, 'SIGSEGV');
    const report = JSON.parse(readData(home, 'pending-crash-report.json'));
    assert.deepEqual(Object.keys(report), ['id', 'occurredAtMs', 'appVersion', 'operatingSystem', 'summary', 'technicalDetail']);
    assert.equal(report.summary, 'Tavrelin encountered a native application error.');
    assert.equal(report.technicalDetail, 'Fatal signal SIGSEGV (segmentation fault)');
  });
});
