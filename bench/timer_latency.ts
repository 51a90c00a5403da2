// How late the main countdown's digits flip, and how fast a change made in
// one window shows in another, measured in Chromium on the built UI.
//
//   (cd web && npm run build && npx vite-node ../bench/timer_latency.ts)
//
// (a) digit flip lateness: a console at /live runs a countdown; every change
//     of the digits is stamped in the page (MutationObserver, then the next
//     animation frame) and compared with the true second boundary computed
//     from the timer's absolute end instant.
// (b) cross-window latency: two windows show /live; one presses Pause /
//     Resume / +1 min and the other stamps the moment its page shows it.
//
// Prints p50 / p95 / max in milliseconds. Not part of the test run.

import type { Page } from 'playwright-core';
import { launchChromium, openPages, serveDist } from '../web/e2e/harness';

const FLIP_SECONDS = Number(process.env.TIMER_BENCH_SECONDS ?? 40);
const ROUNDS = Number(process.env.TIMER_BENCH_ROUNDS ?? 60);

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return Number.NaN;
  const index = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[index];
}

function summary(label: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (n: number) => n.toFixed(2);
  return `${label}: n=${sorted.length} p50=${f(percentile(sorted, 50))} ms p95=${f(percentile(sorted, 95))} ms max=${f(sorted[sorted.length - 1])} ms`;
}

async function startQuickTimer(page: Page, origin: string, minutes: number): Promise<void> {
  await page.goto(`${origin}/quick-timer`);
  await page.getByRole('button', { name: `${minutes} min`, exact: true }).click();
  await page.getByRole('button', { name: 'Start Timer' }).click();
  await page.waitForURL(`${origin}/live`);
  await page.getByTestId('countdown').waitFor();
}

/** (a) Lateness of each digit change after its second boundary. */
async function measureFlips(page: Page): Promise<{ dom: number[]; frame: number[] }> {
  return page.evaluate(async (seconds) => {
    const raw = localStorage.getItem('tavrelin.timer.v1');
    const endsAt = (JSON.parse(raw ?? '{}') as { endsAt: number }).endsAt;
    // The engine works in Date.now() time; stamp with the high-resolution
    // clock moved onto it.
    let offset = 0;
    for (let i = 0; i < 20; i += 1) offset += Date.now() - (performance.timeOrigin + performance.now());
    offset /= 20;
    const now = () => performance.timeOrigin + performance.now() + offset;
    const el = document.querySelector('[data-testid="countdown"]')!;
    const toSeconds = (text: string) => {
      const parts = text.replace('-', '').split(':').map(Number);
      return parts.reduce((acc, n) => acc * 60 + n, 0);
    };
    const dom: number[] = [];
    const frame: number[] = [];
    await new Promise<void>((done) => {
      const observer = new MutationObserver(() => {
        const t = now();
        const shown = toSeconds(el.textContent ?? '');
        // Counting down, "k" appears when the remaining time drops below k + 1.
        const boundary = endsAt - (shown + 1) * 1000;
        dom.push(t - boundary);
        requestAnimationFrame(() => frame.push(now() - boundary));
      });
      observer.observe(el, { childList: true, characterData: true, subtree: true });
      setTimeout(() => {
        observer.disconnect();
        done();
      }, seconds * 1000);
    });
    return { dom, frame };
  }, FLIP_SECONDS);
}

/** (b) From a click in one window to the change in the other window's page. */
async function measureCrossWindow(a: Page, b: Page): Promise<number[]> {
  const results: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const kind = round % 3;
    const watch = b.evaluate((k) => {
      const target = document.querySelector(k === 2 ? '[data-testid="countdown"]' : '[data-testid="live-badge"]')!;
      const before = target.textContent;
      return new Promise<number>((resolve) => {
        const observer = new MutationObserver(() => {
          if (target.textContent === before) return;
          observer.disconnect();
          resolve(performance.timeOrigin + performance.now());
        });
        observer.observe(target, { childList: true, characterData: true, subtree: true });
      });
    }, kind);
    await b.waitForTimeout(20);
    const clickedAt = await a.evaluate((k) => {
      const name = k === 2 ? '+1 min' : document.querySelector('[data-testid="live-badge"]')?.textContent?.includes('Live') ? 'Pause' : 'Resume';
      const button = [...document.querySelectorAll('button')].find((el) => el.textContent?.trim() === name)!;
      const t = performance.timeOrigin + performance.now();
      button.click();
      return t;
    }, kind);
    const seenAt = await watch;
    results.push(seenAt - clickedAt);
    await a.waitForTimeout(30);
  }
  return results;
}

async function main() {
  const server = await serveDist();
  const browser = await launchChromium();
  try {
    const { context, pages } = await openPages(browser, 2);
    const [a, b] = pages;
    await startQuickTimer(a, server.origin, 60);
    // The window being measured is the one in front, as an operator's console is.
    await a.bringToFront();

    const flips = await measureFlips(a);
    console.log(summary('(a) digit flip after the second boundary, DOM', flips.dom));
    console.log(summary('(a) digit flip after the second boundary, next frame', flips.frame));

    await b.goto(`${server.origin}/live`);
    await b.getByTestId('countdown').waitFor();
    await b.bringToFront();
    const cross = await measureCrossWindow(a, b);
    console.log(summary('(b) change in one window shown in another', cross));
    await context.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
