// Start-up time of the real app: from process start to the main window's
// first contentful paint, over several cold starts with a fresh HOME each.
//   node bench/startup.mjs <path to tavrelin> [runs] [warm|cold]
// Prints each run and the median. Target: under 1.0 s.
import path from 'node:path';

import { RealApp, freePort, makeHome, startXvfb, waitFor } from '../tests/app/lib/real_app.mjs';

const binary = process.argv[2];
const runs = Number(process.argv[3] ?? 7);
if (!binary) {
  console.error('usage: node bench/startup.mjs <path to tavrelin> [runs]');
  process.exit(2);
}
const work = path.resolve(path.dirname(binary), 'bench-work');
// "cold": a fresh HOME every run (first start on a machine); "warm": one HOME
// reused, as a user starts the app day to day.
const mode = process.argv[4] ?? 'warm';
const sharedHome = makeHome(work);

const xvfb = await startXvfb();
const firstPaint = [];
const uiReady = [];
try {
  for (let i = 0; i < runs; i++) {
    const spawnedAt = Date.now();
    const app = new RealApp({ binary, home: mode === 'cold' ? makeHome(work) : sharedHome, display: xvfb.display, port: await freePort() });
    try {
      const page = await app.page((url) => url === 'tavrelin://localhost/');
      const [paintAt, readyAt] = await waitFor(
        () =>
          page.evaluate(`(() => {
            const paint = performance.getEntriesByName('first-contentful-paint')[0];
            const nav = performance.getEntriesByType('navigation')[0];
            return paint && nav && nav.loadEventEnd > 0
              ? [performance.timeOrigin + paint.startTime, performance.timeOrigin + nav.loadEventEnd]
              : null;
          })()`),
        'the first paint',
        30000,
        20,
      );
      firstPaint.push(paintAt - spawnedAt);
      uiReady.push(readyAt - spawnedAt);
      console.log(`run ${i + 1}: first paint ${(paintAt - spawnedAt).toFixed(0)} ms, page loaded ${(readyAt - spawnedAt).toFixed(0)} ms`);
      page.close();
    } finally {
      await app.kill();
    }
  }
} finally {
  await xvfb.stop();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
console.log(`${mode} start, median over ${runs} runs: first paint ${median(firstPaint).toFixed(0)} ms, page loaded ${median(uiReady).toFixed(0)} ms (target < 1000 ms)`);
