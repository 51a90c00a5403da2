// Start-up time of the real app: from process start to the main window's
// first contentful paint, over several starts.
//   node bench/startup.mjs <path to tavrelin> [runs] [warm|cold] [stages]
// Prints each run and the medians of the first paint, of the app's own
// screen painted (the largest contentful paint: the home page, not the name
// shown while it loads) and of the page's load event, with the load average.
// With "stages" it also prints, per run, when each step of the host's
// start-up ended (its tavrelin.startup log) and the page's own steps, all
// counted from the moment the process was spawned.
// Target: first paint at most 0.7 s.
import os from 'node:os';
import path from 'node:path';

import { RealApp, freePort, makeHome, startXvfb, waitFor } from '../tests/app/lib/real_app.mjs';

const binary = process.argv[2];
const runs = Number(process.argv[3] ?? 7);
if (!binary) {
  console.error('usage: node bench/startup.mjs <path to tavrelin> [runs] [warm|cold]');
  process.exit(2);
}
const work = path.resolve(path.dirname(binary), 'bench-work');
// "cold": a fresh HOME every run (first start on a machine); "warm": one HOME
// reused, as a user starts the app day to day.
const mode = process.argv[4] ?? 'warm';
const showStages = process.argv[5] === 'stages';
const sharedHome = makeHome(work);

const xvfb = await startXvfb();
const firstPaint = [];
const appPainted = [];
const uiReady = [];
try {
  for (let i = 0; i < runs; i++) {
    const spawnedAt = Date.now();
    const app = new RealApp({
      binary,
      home: mode === 'cold' ? makeHome(work) : sharedHome,
      display: xvfb.display,
      port: await freePort(),
      extraEnv: showStages ? { QT_LOGGING_RULES: 'tavrelin.startup.debug=true' } : {},
    });
    try {
      const page = await app.page((url) => url === 'tavrelin://localhost/');
      const [paintAt, readyAt] = await waitFor(
        () =>
          page.evaluate(`(() => {
            const paint = performance.getEntriesByName('first-contentful-paint')[0];
            const nav = performance.getEntriesByType('navigation')[0];
            return paint && nav && nav.loadEventEnd > 0 && document.querySelector('#root')?.firstElementChild
              ? [performance.timeOrigin + paint.startTime, performance.timeOrigin + nav.loadEventEnd]
              : null;
          })()`),
        'the first paint',
        30000,
        20,
      );
      // The last largest-contentful-paint candidate once the home page is up.
      await new Promise((r) => setTimeout(r, 300));
      const lcpAt = await page.evaluate(`new Promise((resolve) => {
        new PerformanceObserver((list) => {
          const entries = list.getEntries();
          resolve(performance.timeOrigin + entries[entries.length - 1].startTime);
        }).observe({ type: 'largest-contentful-paint', buffered: true });
      })`);
      firstPaint.push(paintAt - spawnedAt);
      appPainted.push(lcpAt - spawnedAt);
      uiReady.push(readyAt - spawnedAt);
      console.log(`run ${i + 1}: first paint ${(paintAt - spawnedAt).toFixed(0)} ms, app painted ${(lcpAt - spawnedAt).toFixed(0)} ms, page loaded ${(readyAt - spawnedAt).toFixed(0)} ms`);
      if (showStages) console.log(stagesOf(app.output, await pageSteps(page), spawnedAt));
      page.close();
    } finally {
      await app.kill();
    }
  }
} finally {
  await xvfb.stop();
}

// The page's own steps, as wall-clock times.
function pageSteps(page) {
  return page.evaluate(`(() => {
    const at = (ms) => performance.timeOrigin + ms;
    const nav = performance.getEntriesByType('navigation')[0];
    const steps = [['navigation started', at(0)], ['page received', at(nav.responseEnd)],
      ['document parsed', at(nav.domInteractive)], ['scripts run (DOMContentLoaded)', at(nav.domContentLoadedEventStart)],
      ['load event', at(nav.loadEventEnd)]];
    for (const r of performance.getEntriesByType('resource')) {
      steps.push(['fetched ' + new URL(r.name).pathname, at(r.responseEnd)]);
    }
    for (const p of performance.getEntriesByType('paint')) steps.push([p.name, at(p.startTime)]);
    for (const m of performance.getEntriesByName('tavrelin:app-start')) steps.push(['app code started', at(m.startTime)]);
    return steps;
  })()`);
}

// Host milestones ("tavrelin.startup: <ms> ms <what> @<epoch ms>") and page
// steps, in order, as offsets from the spawn.
function stagesOf(output, steps, spawnedAt) {
  const host = [...output.matchAll(/tavrelin\.startup: \d+ ms (.+?) @(\d+)/g)].map((m) => [`host: ${m[1]}`, Number(m[2])]);
  const page = steps.map(([what, at]) => [`page: ${what}`, at]);
  return [...host, ...page]
    .sort((a, b) => a[1] - b[1])
    .map(([what, at]) => `    ${String((at - spawnedAt).toFixed(0)).padStart(6)} ms  ${what}`)
    .join('\n');
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const load = os.loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`${mode} start, median over ${runs} runs: first paint ${median(firstPaint).toFixed(0)} ms (target ≤ 700 ms), app painted ${median(appPainted).toFixed(0)} ms, page loaded ${median(uiReady).toFixed(0)} ms; load average ${load}`);
