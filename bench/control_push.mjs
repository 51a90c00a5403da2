// Remote control push latency in the real app: from an operator's click on
// the live console (Pause / Resume) to the state message arriving on a
// controller's events WebSocket, over many changes. Prints the median, p95
// and worst case in milliseconds. Target: p95 within one frame (16.7 ms).
//   node bench/control_push.mjs <path to tavrelin> [changes]
import path from 'node:path';

import { RealApp, freePort, go, makeHome, startXvfb, waitFor } from '../tests/app/lib/real_app.mjs';
import { openEvents } from '../tests/app/lib/control_client.mjs';
import { runningTimer } from '../tests/app/lib/seeds.mjs';

const binary = process.argv[2];
const changes = Number(process.argv[3] ?? 200);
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

  // The page shares one WebChannel: wrapping the bridge's controlState here
  // stamps the moment the app hands each state to the host.
  await page.evaluate(`new Promise((resolve) => new QWebChannel(qt.webChannelTransport, (channel) => {
    const bridge = channel.objects.tavrelinBridge;
    const send = bridge.controlState.bind(bridge);
    window.__pushedAt = [];
    bridge.controlState = (json) => { window.__pushedAt.push(performance.timeOrigin + performance.now()); return send(json); };
    resolve(true);
  }))`);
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
  console.log(`click on the console → WebSocket state message, ${changes} changes: median ${fmt(percentile(latencies, 50))} ms, p95 ${fmt(percentile(latencies, 95))} ms, worst ${fmt(latencies[latencies.length - 1])} ms (load ${(await import('node:os')).loadavg()[0].toFixed(2)})`);
  if (pagePart.length) console.log(`  of which in the page (click → state handed to the host): median ${fmt(percentile(pagePart, 50))} ms, p95 ${fmt(percentile(pagePart, 95))} ms`);
} finally {
  await app.kill();
  await xvfb.stop();
}
