// Frame rate of a full-screen stage display at 3840×2160 in Chromium, with a
// running countdown, a scrolling ticker and the date-and-time box, measured
// on the built UI.
//
//   (cd web && npm run build && npx vite-node ../bench/display_fps.ts)
//
// Counts animation frames over DISPLAY_BENCH_SECONDS (default 10): frames per
// second, frames later than 1.5 intervals of 60 Hz ("dropped"), the worst
// frame gap, and long tasks (over 50 ms) reported by the browser. Prints one
// line per size. Not part of the test run.

import { launchChromium, serveDist } from '../web/e2e/harness';
import { defaultOutput, defaultSettings } from '../web/stores/outputsModel';

const SECONDS = Number(process.env.DISPLAY_BENCH_SECONDS ?? 10);
const SIZES = [
  { name: '3840x2160', width: 3840, height: 2160 },
  { name: '1920x1080', width: 1920, height: 1080 },
];

interface FrameFigures {
  frames: number;
  seconds: number;
  dropped: number;
  worstGapMs: number;
  longTasks: number;
  longestTaskMs: number;
}

async function main() {
  const server = await serveDist();
  const browser = await launchChromium();
  try {
    for (const size of SIZES) {
      const context = await browser.newContext({ viewport: { width: size.width, height: size.height } });
      const now = Date.now();
      const output = {
        ...defaultOutput(),
        preset: 'custom',
        settings: { ...defaultSettings(), showCurrentTime: true, showBrandLabel: true, showProgrammeInfo: true },
        overrides: { ticker: true },
      };
      const timer = {
        sessionId: 'sc-bench',
        revision: 2,
        updatedAt: now,
        originalDuration: 3600,
        storedRemaining: 3600,
        endsAt: now + 3_500_000,
        startedAt: now - 100_000,
        pausedAt: null,
        live: true,
        message: 'Please make your way to the main hall for the closing session',
        displayMode: 'timer',
        warningMode: 'automatic',
        customAmberAt: null,
        customBlinkAt: null,
      };
      await context.addInitScript(
        ([outputs, timerState]) => {
          localStorage.setItem('tavrelin.outputs.live.v1', outputs);
          localStorage.setItem('tavrelin.timer.v1', timerState);
        },
        [JSON.stringify({ revision: 2, updatedAt: now, outputs: [output] }), JSON.stringify(timer)],
      );
      const page = await context.newPage();
      await page.goto(`${server.origin}/display`);
      await page.getByTestId('stage-ticker').waitFor();
      await page.getByTestId('stage-clock').waitFor();
      if (process.env.DISPLAY_BENCH_CSS) await page.addStyleTag({ content: process.env.DISPLAY_BENCH_CSS });
      await page.waitForTimeout(1000);
      const figures = await page.evaluate(async (seconds): Promise<FrameFigures> => {
        const long: number[] = [];
        let observer: PerformanceObserver | null = null;
        try {
          observer = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) long.push(entry.duration);
          });
          observer.observe({ type: 'longtask', buffered: false });
        } catch {
          observer = null;
        }
        const stamps: number[] = [];
        await new Promise<void>((done) => {
          const end = performance.now() + seconds * 1000;
          const frame = (t: number) => {
            stamps.push(t);
            if (t < end) requestAnimationFrame(frame);
            else done();
          };
          requestAnimationFrame(frame);
        });
        observer?.disconnect();
        let dropped = 0;
        let worst = 0;
        for (let i = 1; i < stamps.length; i += 1) {
          const gap = stamps[i] - stamps[i - 1];
          worst = Math.max(worst, gap);
          if (gap > 1.5 * (1000 / 60)) dropped += Math.round(gap / (1000 / 60)) - 1;
        }
        return {
          frames: stamps.length - 1,
          seconds: (stamps[stamps.length - 1] - stamps[0]) / 1000,
          dropped,
          worstGapMs: worst,
          longTasks: long.length,
          longestTaskMs: long.length ? Math.max(...long) : 0,
        };
      }, SECONDS);
      const fps = figures.frames / figures.seconds;
      console.log(
        `${size.name}: ${fps.toFixed(1)} fps over ${figures.seconds.toFixed(1)} s, dropped frames ${figures.dropped}, ` +
          `worst frame gap ${figures.worstGapMs.toFixed(1)} ms, long tasks over 50 ms ${figures.longTasks}` +
          (figures.longTasks ? ` (longest ${figures.longestTaskMs.toFixed(0)} ms)` : ''),
      );
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

void main();
