// Remote control push latency in the real app: from an operator's click on
// the live console (Pause / Resume) to the state message arriving on a
// controller's events WebSocket, over many changes. Prints the median, p95
// and worst case in milliseconds. Target: p95 within one frame (16.7 ms).
//   node bench/control_push.mjs <path to tavrelin> [changes] [--bridge-only]
// --bridge-only keeps the page from opening its own socket to the listener,
// so every state goes through the bridge on the UI thread (the fallback
// path), for a comparison in the same minutes.
import path from 'node:path';

import { RealApp, freePort, go, makeHome, startXvfb, waitFor } from '../tests/app/lib/real_app.mjs';
import { openEvents } from '../tests/app/lib/control_client.mjs';
import { runningTimer } from '../tests/app/lib/seeds.mjs';

const args = process.argv.slice(2).filter((a) => a !== '--bridge-only');
const bridgeOnly = process.argv.includes('--bridge-only');
const binary = args[0];
const changes = Number(args[1] ?? 200);
if (!binary) {
  console.error('usage: node bench/control_push.mjs <path to tavrelin> [changes]');
  process.exit(2);
}
const work = path.resolve(path.dirname(binary), 'bench-work');
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];

const xvfb = await startXvfb();
const app = new RealApp({ binary, home: makeHome(work), display: xvfb.display, port: await freePort() });
try {
  const page = await app.page((url) => url.startsWith('tavrelin://localhost/'));
  await page.waitForUi();
  await page.seed({ 'tavrelin.tour.v1': 'complete', 'tavrelin.timer.v1': runningTimer(3000, 3600) });
  const port = await freePort();
  const { ok, value } = await page.call('set_control_settings', { enabled: true, port, allowNetwork: false });
  if (!ok || !value.listening) throw new Error(`remote control did not start: ${JSON.stringify(value)}`);
  await go(page, '/live');
  await waitFor(() => page.evaluate(`[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Pause')`), 'the live console');

  // Stamps the moment the app hands each state on, over either path: the
  // page's own socket, or the bridge (the page shares one WebChannel, so
  // wrapping the bridge's controlState here sees the app's calls).
  await page.evaluate(`(() => {
    window.__pushedAt = [];
    window.__paths = { socket: 0, bridge: 0 };
    const stamp = () => {
      window.__paths.socket += 1;
      window.__pushedAt.push(performance.timeOrigin + performance.now());
    };
    const Real = window.WebSocket;
    const send = Real.prototype.send;
    Real.prototype.send = function (data) {
      if (String(this.url).includes('/v1/page')) stamp();
      return send.call(this, data);
    };
    if (${bridgeOnly}) {
      const Blocked = function (url, protocols) {
        if (String(url).includes('/v1/page')) throw new Error('bridge only');
        return new Real(url, protocols);
      };
      Blocked.prototype = Real.prototype;
      Object.assign(Blocked, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
      window.WebSocket = Blocked;
    }
  })()`);
  await page.evaluate(`new Promise((resolve) => new QWebChannel(qt.webChannelTransport, (channel) => {
    const bridge = channel.objects.tavrelinBridge;
    const send = bridge.controlState.bind(bridge);
    bridge.controlState = (json) => {
      window.__paths.bridge += 1;
      window.__pushedAt.push(performance.timeOrigin + performance.now());
      return send(json);
    };
    resolve(true);
  }))`);
  // Off and on again, so the page makes its socket anew (or, bridge only,
  // fails to); it opens once the host says the listener is on.
  for (const enabled of [false, true]) {
    const toggled = await page.call('set_control_settings', { enabled, port, allowNetwork: false });
    if (!toggled.ok) throw new Error(`remote control did not switch: ${JSON.stringify(toggled.value)}`);
  }
  await new Promise((r) => setTimeout(r, 1000));
  const events = await openEvents(`http://127.0.0.1:${port}`, { key: value.key });
  await events.next((m) => m.type === 'state');
  const latencies = [];
  const pagePart = [];
  for (let i = 0; i < changes; i++) {
    const label = i % 2 === 0 ? 'Pause' : 'Resume';
    const phase = i % 2 === 0 ? 'paused' : 'running';
    const clickedAt = await page.evaluate(`(() => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)});
      if (!button) return null;
      const at = performance.timeOrigin + performance.now();
      button.click();
      return at;
    })()`);
    if (clickedAt === null) throw new Error(`no ${label} button`);
    const message = await events.next((m) => m.type === 'state' && m.state.timer.phase === phase);
    latencies.push(performance.timeOrigin + message.at - clickedAt);
    const handedAt = await page.evaluate('window.__pushedAt[window.__pushedAt.length - 1] ?? null');
    if (handedAt !== null && handedAt >= clickedAt) pagePart.push(handedAt - clickedAt);
    // Let the console render before the next click, as a person would.
    await new Promise((r) => setTimeout(r, 20));
  }
  events.close();
  latencies.sort((a, b) => a - b);
  pagePart.sort((a, b) => a - b);
  const fmt = (ms) => ms.toFixed(2);
  console.log(`${bridgeOnly ? '[bridge only] ' : ''}click on the console → WebSocket state message, ${changes} changes: median ${fmt(percentile(latencies, 50))} ms, p95 ${fmt(percentile(latencies, 95))} ms, worst ${fmt(latencies[latencies.length - 1])} ms (load ${(await import('node:os')).loadavg()[0].toFixed(2)})`);
  const paths = await page.evaluate('window.__paths');
  console.log(`  states handed over the page socket: ${paths.socket}, over the bridge: ${paths.bridge}`);
  if (pagePart.length) console.log(`  of which in the page (click → state handed to the host): median ${fmt(percentile(pagePart, 50))} ms, p95 ${fmt(percentile(pagePart, 95))} ms`);
} finally {
  await app.kill();
  await xvfb.stop();
}
