// When the join page's countdown digits change, against when the host's
// clock says they should. A real room (the native room fixture) and an
// operator socket send a running timer; phones in Chromium show it. Every
// phone's clock is set 37 s wrong (the page must follow the host's clock
// from the snapshots, sent every 2 s as the console does), and each timer
// ends at an odd millisecond, so the flips fall anywhere within the phone's
// own seconds. The load average is printed: on a busy machine the browser's
// timers fire late.
//
//   (cd web && npx vite-node ../bench/join_page_flip.ts)
//
// Needs a build of the room fixture (build/tests/collaboration/
// tavrelin_room_fixture, or TAVRELIN_ROOM_FIXTURE). FLIP_BENCH_LOADS page
// loads (default 12), FLIP_BENCH_SECONDS seconds watched on each (default 8).
// Prints the lateness of every digit change: p50, p95, max. Not part of
// the test run.

import { loadavg } from 'node:os';
import type { Page } from 'playwright-core';
import { launchChromium } from '../web/e2e/harness';
import { Operator, RoomFixture, snapshot } from '../web/e2e/roomFixture';

const LOADS = Number(process.env.FLIP_BENCH_LOADS ?? 12);
const SECONDS = Number(process.env.FLIP_BENCH_SECONDS ?? 8);
const PHONE_CLOCK_ERROR_MS = 37_000;

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * (sorted.length - 1)))] : NaN;
}

/** Records the true time (not the phone's wrong clock) of each clock text change. */
async function watchClock(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { flips: Array<{ at: number; text: string }> };
    w.flips = [];
    const clock = document.getElementById('clock')!;
    let shown = clock.textContent ?? '';
    new MutationObserver(() => {
      const text = clock.textContent ?? '';
      if (text === shown) return;  // redrawn, but the digits did not change
      shown = text;
      w.flips.push({ at: performance.timeOrigin + performance.now(), text });
    }).observe(clock, { childList: true, characterData: true, subtree: true });
  });
}

async function main() {
  const room = await RoomFixture.start();
  const operator = await Operator.connect(room);
  const browser = await launchChromium();
  const lateness: number[] = [];
  const perLoad: string[] = [];
  let early = 0;
  try {
    for (let load = 0; load < LOADS; load += 1) {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
      // The phone's clock is wrong; the page only sees Date.now().
      await context.addInitScript((errorMs: number) => {
        const realNow = Date.now.bind(Date);
        Date.now = () => realNow() + errorMs;
      }, PHONE_CLOCK_ERROR_MS);
      const page = await context.newPage();
      await page.goto(room.joinUrl('observerUrl'));
      await page.locator('#code').fill(room.descriptor.pin);
      await page.getByRole('button', { name: 'Join room' }).click();
      await page.locator('#room').waitFor();
      await watchClock(page);

      // A snapshot every 2 s, as the operator's console sends them.
      const endsAtMs = Date.now() + 600_000 + 137 + load * 71;
      const publish = () => {
        const hostNowMs = Date.now();
        operator.send(snapshot(room.descriptor.sessionId, { hostNowMs, endsAtMs, remainingMs: endsAtMs - hostNowMs }));
      };
      publish();
      const publishing = setInterval(publish, 2000);
      await page.waitForTimeout(SECONDS * 1000);
      clearInterval(publishing);

      const flips = await page.evaluate(() => (window as unknown as { flips: Array<{ at: number; text: string }> }).flips);
      const thisLoad: number[] = [];
      for (const flip of flips.slice(1)) {
        // "9:58" is due when 598 s are left, that is at endsAt - 598,000 ms.
        const [minutes, seconds] = flip.text.split(':').map(Number);
        const due = endsAtMs - (minutes * 60 + seconds) * 1000;
        const late = flip.at - due;
        if (late < 0) early += 1;
        lateness.push(late);
        thisLoad.push(late);
      }
      // A lateness shared by every change of one page load comes from its
      // clock estimate; one that varies within a load, from its timers.
      perLoad.push(`${percentile(thisLoad, 0).toFixed(1)}/${percentile(thisLoad, 0.5).toFixed(1)}/${percentile(thisLoad, 1).toFixed(1)}`);
      await context.close();
    }
  } finally {
    await browser.close();
    operator.close();
    await room.stop();
  }
  console.log(`digit changes   ${lateness.length} over ${LOADS} page loads (phone clock ${PHONE_CLOCK_ERROR_MS / 1000} s off)`);
  console.log(`lateness p50    ${percentile(lateness, 0.5).toFixed(1)} ms`);
  console.log(`lateness p95    ${percentile(lateness, 0.95).toFixed(1)} ms`);
  console.log(`lateness max    ${percentile(lateness, 1).toFixed(1)} ms`);
  console.log(`early changes   ${early}`);
  console.log(`per page load   min/median/max ms: ${perLoad.join('  ')}`);
  console.log(`load average    ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
