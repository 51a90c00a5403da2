// Remote control of the real app: turned on in Settings, the key read from
// the screen, every action over HTTP, the events WebSocket and OSC, with the
// countdown, the stage outputs and the activity log following; wrong and
// missing keys, hostile requests, a burst over the limit, a listener that is
// reachable from the network only when the operator allows it, and the page
// publishing on its own socket with the bridge covering a dropped one.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/control-work node --test tests/app/control.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { click, freePort, go, screenshot, startApp, useDesktop, waitFor } from './lib/real_app.mjs';
import { act, controlHttp, openEvents, oscMessage, postRaw, sendOsc } from './lib/control_client.mjs';
import { readyProgramme } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/control-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const xvfb = useDesktop(work);
const ACTOR = 'Operator (from control)';
const PROGRAMME_ID = 'prg-control-run';

const stored = (key) => `JSON.parse(localStorage.getItem(${JSON.stringify(key)}) ?? 'null')`;
const delay = (ms) => new Promise((r) => setTimeout(r, ms));

const programme = () => readyProgramme(PROGRAMME_ID, 'Control Service', ['Welcome', 'Talk', 'Close'], { seconds: (order) => 300 * (order + 1) });

/** Types into a field the way a person does (React follows the input event), then presses Enter. */
const typeAndEnter = (selector, text) => `(() => {
  const field = document.querySelector(${JSON.stringify(selector)});
  if (!field || field.disabled) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, ${JSON.stringify(text)});
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  return true;
})()`;

const sectionText = `(document.getElementById('remote-control')?.innerText ?? '')`;
const portField = `#remote-control input[inputmode="numeric"]`;

/** A non-loopback IPv4 address of this machine, or null. */
function networkAddress() {
  for (const list of Object.values(os.networkInterfaces())) {
    for (const entry of list ?? []) if (entry.family === 'IPv4' && !entry.internal) return entry.address;
  }
  return null;
}

/** Whether a TCP connection to host:port is accepted. */
function reachable(host, port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host, port });
    const done = (ok) => {
      socket.destroy();
      resolve(ok);
    };
    socket.setTimeout(2000, () => done(false));
    socket.once('connect', () => done(true));
    socket.once('error', () => done(false));
  });
}

describe('remote control in the real app', { timeout: 280_000 }, () => {
  let app;
  let main;
  let port;
  let key;
  let base;

  const state = async () => (await controlHttp(base, 'GET', '/v1/state', { key })).body;
  const activity = () => main.evaluate(`${stored('tavrelin.activity.v1')} ?? []`);
  const waitOutOfBurst = () => delay(2500);
  /**
   * Loads a route (a full page load). The reloaded page pushes its state as
   * soon as it is linked to the host again, so a higher revision says it is
   * ready for actions.
   */
  const reloadTo = async (route, load = () => go(main, route)) => {
    const before = (await state()).revision;
    await load();
    await waitFor(async () => (await state()).revision > before, `the reloaded page to link up on ${route}`, 15_000, 200);
  };

  before(async () => {
    ({ app, main } = await startApp({ binary, work, display: xvfb.display }));
    await go(main, '/settings');
    await waitFor(() => main.evaluate(`${sectionText}.includes('Remote control is off.')`), 'the remote control section');
    assert.equal(await click(main, 'Remote control'), true, 'the remote control switch');
    await waitFor(() => main.evaluate(`${sectionText}.includes('Listening on') || ${sectionText}.includes('in use')`), 'the listener to start');

    port = await freePort();
    await waitFor(() => main.evaluate(typeAndEnter(portField, String(port))), 'the port field');
    base = `http://127.0.0.1:${port}`;
    await waitFor(() => main.evaluate(`${sectionText}.includes(${JSON.stringify(base)})`), `the listener on ${base}`);
    assert.equal(await click(main, 'Show'), true);
    key = await waitFor(() => main.evaluate(`document.querySelector('[data-testid="control-key"]')?.textContent.match(/^[A-Za-z0-9_-]{43}$/)?.[0] ?? null`), 'the key');
    await main.evaluate(`document.getElementById('remote-control').scrollIntoView()`);
    await screenshot(xvfb.display, path.join(work, 'control-settings.png')).catch(() => {});
  });

  after(async () => {
    await app?.kill();
  });

  test('the documentation page is open to all and holds no key; state needs the key in a header or as a bearer token', async () => {
    const doc = await controlHttp(base, 'GET', '/');
    assert.equal(doc.status, 200);
    assert.match(doc.type, /text\/html/);
    assert.ok(String(doc.body).includes('/tavrelin/adjust'), 'the page lists the OSC addresses');
    assert.ok(!String(doc.body).includes(key), 'the page does not show the key');

    for (const [name, options] of [
      ['no key', {}],
      ['a wrong key', { key: `${key.slice(0, -1)}${key.endsWith('A') ? 'B' : 'A'}` }],
      ['a wrong bearer token', { bearer: 'not-the-key' }],
    ]) {
      const answer = await controlHttp(base, 'GET', '/v1/state', options);
      assert.equal(answer.status, 401, name);
      assert.equal(typeof answer.body.error, 'string', name);
      const refused = await controlHttp(base, 'POST', '/v1/start', options);
      assert.equal(refused.status, 401, `${name} cannot act`);
    }
    assert.equal((await main.evaluate(stored('tavrelin.timer.v1')))?.live ?? false, false, 'nothing started');

    const viaBearer = await controlHttp(base, 'GET', '/v1/state', { bearer: key });
    assert.equal(viaBearer.status, 200);
    assert.equal(viaBearer.body.timer.phase, 'idle');
    assert.equal(viaBearer.body.programme, null);
  });

  test('every timer, message and output action over HTTP does what its button does, logged as the operator from control', async () => {
    await reloadTo('/quick-timer');
    const before = (await activity()).length;

    const started = await act(base, key, 'start');
    assert.equal(started.status, 200, JSON.stringify(started.body));
    assert.equal(started.body.ok, true);
    assert.equal(started.body.state.timer.phase, 'running');
    await waitFor(() => main.evaluate(`document.body.innerText.includes('A Quick Timer is already running.')`), 'the quick timer page to see the running timer');
    await reloadTo('/live');

    const paused = await act(base, key, 'pause');
    assert.equal(paused.body.state.timer.phase, 'paused');
    await waitFor(() => click(main, 'Resume').then((found) => found && main.evaluate(`${stored('tavrelin.timer.v1')}.endsAt !== null`)), 'the console to offer Resume');
    // The operator resumed on screen; the controller's pause now finds it running.
    assert.equal((await act(base, key, 'resume')).status, 409, 'resume of a running timer is refused');
    assert.equal((await act(base, key, 'toggle')).body.state.timer.phase, 'paused');
    assert.equal((await act(base, key, 'resume')).body.state.timer.phase, 'running');
    const held = (await act(base, key, 'adjust', { seconds: 90 })).body.state.timer;
    assert.ok(held.remainingMs > held.durationMs, 'the adjustment added time');

    const shown = await act(base, key, 'message-show', { text: '  Two minutes, please  ' });
    assert.deepEqual(shown.body.state.message, { text: 'Two minutes, please', visible: true, fullScreen: false });
    await waitFor(() => main.evaluate(`document.body.innerText.includes('Two minutes, please')`), 'the message on the console');
    assert.equal((await act(base, key, 'message-clear')).body.state.message.visible, false);
    assert.equal((await act(base, key, 'message-clear')).status, 409, 'nothing left to clear');

    assert.equal((await act(base, key, 'blackout', { on: true })).body.state.blackout, true);
    await waitFor(() => main.evaluate(`${stored('tavrelin.outputs.live.v1')}.outputs.every((o) => o.blackout)`), 'every output black');
    assert.equal((await act(base, key, 'blackout', { on: false })).body.state.blackout, false);
    assert.equal((await act(base, key, 'identify')).status, 200);
    await waitFor(() => main.evaluate(`${stored('tavrelin.outputs.live.v1')}.outputs.every((o) => o.identifyUntil > Date.now())`), 'every output identifying');

    const reset = await act(base, key, 'reset');
    assert.equal(reset.body.state.timer.phase, 'idle');
    await waitFor(() => main.evaluate(`location.pathname === '/quick-timer'`), 'the console to return to the setup after the reset');

    const entries = (await activity()).slice(before);
    assert.deepEqual(
      entries.map((e) => `${e.action} | ${e.actor}`),
      ['Timer started', 'Timer paused', 'Timer resumed', 'Timer paused', 'Timer resumed', 'Time adjusted', 'Timer reset'].map((action, i) =>
        // The one resume made on screen is the operator's own.
        `${action} | ${i === 2 ? 'Operator' : ACTOR}`,
      ),
    );
    for (const verb of ['pause', 'resume', 'toggle', 'next', 'previous']) {
      const refused = await act(base, key, verb);
      assert.equal(refused.status, 409, verb);
      assert.equal(typeof refused.body.error, 'string', verb);
    }
    await waitOutOfBurst();
  });

  test('a live programme moves on, back and restarts its item from a controller, but is never ended by one', async () => {
    await reloadTo(`/programmes/${PROGRAMME_ID}/start`, async () => {
      await main.evaluate(`(() => { localStorage.setItem('tavrelin.programmes.v1', ${JSON.stringify(JSON.stringify([programme()]))}); location.assign('/programmes/${PROGRAMME_ID}/start'); return true; })()`);
      await waitFor(() => main.evaluate(`document.body.innerText.includes('Pre-live check.')`), 'the pre-live check');
    });
    await waitFor(() => click(main, 'Launch Programme'), 'the button "Launch Programme"');
    await waitFor(() => main.evaluate(`location.pathname === '/programmes/${PROGRAMME_ID}/live'`), 'the live console');

    const ready = await state();
    assert.deepEqual([ready.programme.started, ready.programme.next.title], [false, 'Welcome']);
    assert.equal((await act(base, key, 'previous')).status, 409);
    const first = await act(base, key, 'next');
    assert.equal(first.body.state.programme.current.title, 'Welcome');
    await waitFor(() => main.evaluate(`document.querySelector('[data-testid="current-title"]')?.textContent === 'Welcome' && document.body.innerText.includes('Item 1 of 3')`), 'the console on item 1');

    const talk = await act(base, key, 'next');
    assert.deepEqual([talk.body.state.programme.current.title, talk.body.state.timer.durationMs], ['Talk', 600_000]);
    const adjusted = await act(base, key, 'adjust', { seconds: -60 });
    assert.equal(adjusted.body.state.programme.current.durationSeconds, 540, 'the item allocation follows, as on the console');
    assert.equal((await act(base, key, 'reset')).body.state.programme.current.durationSeconds, 600);
    assert.equal((await act(base, key, 'previous')).body.state.programme.current.title, 'Welcome');
    assert.equal((await act(base, key, 'next')).body.state.programme.current.title, 'Close', 'the completed item is passed by');
    const last = await act(base, key, 'next');
    assert.equal(last.status, 409);
    assert.match(last.body.error, /last item/);
    assert.equal((await main.evaluate(stored('tavrelin.livesession.v1'))).status, 'live');

    const programmeEntries = (await activity()).filter((e) => e.category === 'programme' && e.action !== 'Programme launched');
    assert.deepEqual(programmeEntries.map((e) => e.action), ['Programme started', 'Moved to next item', 'Programme item selected', 'Moved to next item']);
    assert.ok(programmeEntries.every((e) => e.actor === ACTOR));
    await waitOutOfBurst();
  });

  test('the events WebSocket sends the state on opening and on every change, and runs actions', async () => {
    assert.equal((await openEvents(base).catch((e) => e)).status, 401, 'no key, no socket');
    const events = await openEvents(base, { key });
    try {
      const opening = await events.next((m) => m.type === 'state');
      assert.equal(opening.data.state.programme.current.title, 'Close');

      // A change on the operator's screen is pushed.
      assert.equal(await click(main, 'Pause'), true);
      const pushed = await events.next((m) => m.type === 'state' && m.state.timer.phase === 'paused');
      assert.ok(pushed.data.state.revision > opening.data.state.revision);

      events.send({ id: 'go', verb: 'resume', args: {} });
      const result = await events.next((m) => m.type === 'result' && m.id === 'go');
      assert.equal(result.data.ok, true);
      assert.equal(result.data.state.timer.phase, 'running');
      events.send({ id: 7, verb: 'previous' });
      assert.equal((await events.next((m) => m.type === 'result' && m.id === 7)).data.state.programme.current.title, 'Talk');
      events.send({ id: 8, verb: 'adjust', args: { seconds: 0 } });
      const refused = await events.next((m) => m.type === 'result' && m.id === 8);
      assert.deepEqual([refused.data.ok, typeof refused.data.error], [false, 'string']);
      events.send({ id: 9, verb: 'message-show', args: { text: 'From the panel' } });
      await events.next((m) => m.type === 'state' && m.state.message.text === 'From the panel');
    } finally {
      events.close();
    }
    const viaQuery = await openEvents(base, { query: `key=${encodeURIComponent(key)}` });
    await viaQuery.next((m) => m.type === 'state');
    viaQuery.close();
    await waitOutOfBurst();
  });

  test('the page publishes straight to the listener, and over the bridge while its socket is down, losing nothing', async () => {
    // Counts what the page hands over each way: its own socket to the
    // listener, or the bridge (the page shares one WebChannel).
    await main.evaluate(`(() => {
      window.__paths = { socket: 0, bridge: 0, sockets: new Set() };
      const send = WebSocket.prototype.send;
      WebSocket.prototype.send = function (data) {
        if (String(this.url).includes('/v1/page')) {
          window.__paths.socket += 1;
          window.__paths.sockets.add(this);
        }
        return send.call(this, data);
      };
    })()`);
    await main.evaluate(`new Promise((resolve) => new QWebChannel(qt.webChannelTransport, (channel) => {
      const bridge = channel.objects.tavrelinBridge;
      const pass = bridge.controlState.bind(bridge);
      bridge.controlState = (json) => { window.__paths.bridge += 1; return pass(json); };
      resolve(true);
    }))`);
    const paths = () => main.evaluate(`({ socket: window.__paths.socket, bridge: window.__paths.bridge, sockets: window.__paths.sockets.size })`);
    const events = await openEvents(base, { key });
    try {
      await events.next((m) => m.type === 'state');
      const show = async (text) => {
        assert.equal((await act(base, key, 'message-show', { text })).status, 200);
        return (await events.next((m) => m.type === 'state' && m.state.message.text === text)).data.state.revision;
      };
      const first = await show('Straight to the listener');
      const direct = await paths();
      assert.deepEqual([direct.socket >= 1, direct.bridge, direct.sockets], [true, 0, 1], JSON.stringify(direct));

      // The socket goes down: the last state goes again over the bridge, the
      // next change too, and the page connects again by itself.
      await main.evaluate(`[...window.__paths.sockets][0].close()`);
      await waitFor(async () => (await paths()).bridge >= 1, 'the last state resent over the bridge');
      const during = await show('While the socket is down');
      assert.ok(during > first);
      await waitFor(async () => (await paths()).sockets === 2, 'the page back on a socket of its own', 10_000, 100);
      const reconnected = await paths();
      const back = await show('Back on its own socket');
      assert.ok(back > during);
      const after = await paths();
      assert.equal(after.bridge, reconnected.bridge, 'nothing more over the bridge once the socket is back');
      assert.ok(after.socket > reconnected.socket);
      assert.ok(after.bridge >= 1 && after.bridge <= 3, JSON.stringify(after));
      assert.equal((await state()).revision, back, 'the newest state is the one kept');
    } finally {
      events.close();
    }
    await waitOutOfBurst();
  });

  test('OSC runs the same actions; packets with a wrong key or wrong type tags are dropped and the show goes on', async () => {
    const osc = (verb, ...args) => oscMessage(`/tavrelin/${verb}`, [['s', key], ...args]);
    const before = await state();
    assert.equal(before.timer.phase, 'running');

    await sendOsc(port, osc('pause'));
    await waitFor(async () => (await state()).timer.phase === 'paused', 'the OSC pause');
    await sendOsc(port, osc('adjust', ['i', 60]), osc('adjust', ['f', 30]));
    await waitFor(async () => (await state()).programme.current.durationSeconds === before.programme.current.durationSeconds + 90, 'both OSC adjustments');
    await sendOsc(port, osc('message/show', ['s', 'Over OSC']));
    await waitFor(async () => (await state()).message.text === 'Over OSC', 'the OSC message');
    await sendOsc(port, osc('blackout', ['T']));
    await waitFor(async () => (await state()).blackout === true, 'the OSC blackout');
    await sendOsc(port, osc('blackout', ['i', 0]));
    await waitFor(async () => (await state()).blackout === false, 'the OSC blackout lifted');

    // Dropped: a wrong key, no key, wrong type tags, a number for a text, an unknown address, garbage.
    const settled = await state();
    await sendOsc(
      port,
      oscMessage('/tavrelin/resume', [['s', 'wrong-key']]),
      oscMessage('/tavrelin/resume', []),
      oscMessage('/tavrelin/resume', [['i', 1]]),
      oscMessage('/tavrelin/adjust', [['s', key], ['s', 'sixty']]),
      oscMessage('/tavrelin/message/show', [['s', key], ['i', 5]]),
      oscMessage('/tavrelin/blackout', [['s', key], ['i', 7]]),
      oscMessage('/tavrelin/launch-missiles', [['s', key]]),
      Buffer.from('not osc at all'),
    );
    await delay(500);
    const after = await state();
    assert.equal(after.revision, settled.revision, 'nothing changed');
    assert.equal(after.timer.phase, 'paused');
    await sendOsc(port, osc('message/clear'), osc('resume'));
    await waitFor(async () => (await state()).timer.phase === 'running' && (await state()).message.visible === false, 'the show going on over OSC');
    assert.ok((await activity()).some((e) => e.action === 'Timer paused' && e.actor === ACTOR));
    await waitOutOfBurst();
  });

  test('hostile HTTP requests get clear errors and change nothing', async () => {
    const settled = await state();
    const cases = [
      ['malformed JSON', 'POST', '/v1/adjust', { raw: '{"seconds": 60' }, 400],
      ['an unknown verb', 'POST', '/v1/self-destruct', { body: {} }, 404],
      ['a wrong argument', 'POST', '/v1/adjust', { body: { seconds: 'lots' } }, 400],
      ['an adjustment of zero', 'POST', '/v1/adjust', { body: { seconds: 0 } }, 400],
      ['an empty message', 'POST', '/v1/message-show', { body: { text: '   ' } }, 400],
      ['arguments that are not an object', 'POST', '/v1/blackout', { raw: '[true]' }, 400],
    ];
    for (const [name, method, route, options, status] of cases) {
      const answer = await controlHttp(base, method, route, { key, ...options });
      assert.equal(answer.status, status, `${name}: ${JSON.stringify(answer.body)}`);
      assert.equal(typeof answer.body.error, 'string', name);
      assert.ok(answer.body.error.length > 10, name);
    }
    assert.equal((await state()).revision, settled.revision, 'the show is unaffected');
    await waitOutOfBurst();
  });

  test('a body over 8 KiB is refused with 413 whether its length is declared or it is streamed', async () => {
    const settled = await state();
    // Written on a plain socket: the answer may come before the body is sent.
    assert.equal(await postRaw(port, '/v1/message-show', key, 20_000), 413);
    assert.equal(await postRaw(port, '/v1/message-show', key, 200 * 1024, { waitMs: 0 }), 413, '200 KiB sent at once');
    assert.equal(await postRaw(port, '/v1/message-show', key, 200 * 1024, { waitMs: 0, chunked: true }), 413, '200 KiB streamed');
    assert.equal((await state()).revision, settled.revision, 'the show is unaffected');
    await waitOutOfBurst();
  });

  test('a burst over the rate limit is refused with 429 and the listener serves again afterwards', async () => {
    // Eight keep-alive clients asking as fast as they can: more than the
    // address's burst and pace allow, fewer connections than its cap.
    const answers = [];
    await Promise.all(
      Array.from({ length: 8 }, async () => {
        for (let i = 0; i < 15; i += 1) answers.push(await controlHttp(base, 'GET', '/v1/state', { key }).then((a) => a.status, () => 'failed'));
      }),
    );
    const limited = answers.filter((s) => s === 429).length;
    assert.ok(limited > 0, `some of the burst is refused (${answers.join(',')})`);
    assert.ok(answers.filter((s) => s === 200).length > 0, 'the burst allowance is served');
    assert.deepEqual(answers.filter((s) => s !== 200 && s !== 429), [], 'every request is answered');
    await waitFor(async () => (await controlHttp(base, 'GET', '/v1/state', { key })).status === 200, 'the listener to serve again', 10_000, 250);
    console.log(`burst of ${answers.length}: ${answers.filter((s) => s === 200).length} served, ${limited} refused with 429`);
  });

  test('the listener is reachable from the network address only while the operator allows it', async (t) => {
    const address = networkAddress();
    if (!address) {
      t.skip('this machine has no network address besides loopback');
      return;
    }
    await go(main, '/settings');
    await waitFor(() => main.evaluate(`${sectionText}.includes(${JSON.stringify(base)})`), 'the settings section');
    assert.equal(await reachable(address, port), false, 'bound to loopback only');

    assert.equal(await click(main, 'Allow controllers on the local network'), true);
    await waitFor(() => main.evaluate(`${sectionText}.includes('Use it only on a network you trust.')`), 'the network warning');
    await waitFor(() => reachable(address, port), `the listener on ${address}`, 10_000, 200);
    const remote = await controlHttp(`http://${address}:${port}`, 'GET', '/v1/state', { key });
    assert.equal(remote.status, 200);
    await main.evaluate(`document.getElementById('remote-control').scrollIntoView()`);
    await delay(300);
    await screenshot(xvfb.display, path.join(work, 'control-settings-network.png')).catch(() => {});

    assert.equal(await click(main, 'Allow controllers on the local network'), true);
    await waitFor(async () => !(await reachable(address, port)), 'the network bind to end', 10_000, 200);
    // The listener moves back to loopback: connections to the old bind are closed, and the new one
    // may take a moment to accept.
    const loopbackStatus = () => controlHttp(base, 'GET', '/v1/state', { key }).then((r) => r.status, () => 0);
    await waitFor(async () => (await loopbackStatus()) === 200, 'loopback still served', 10_000, 200);
  });
});
