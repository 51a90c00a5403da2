// How fast the operator hears a phone and the phone hears the operator, on
// loopback: the built UI in Chromium (signed in, with a stand-in desktop
// bridge that reports a real local room, the native room fixture) and an
// Event Lead phone on the room's join page.
//
//   request → card:     the phone presses "Request +5 min" until the
//                        operator's notification card shows the request;
//   approval → phone:   the operator presses "Approve" in the Team requests
//                        panel until the phone's countdown jumps.
//
//   (cd web && npm run build && npx vite-node ../bench/collaboration_latency.ts)
//
// Needs the room fixture (build/tests/collaboration/tavrelin_room_fixture).
// COLLAB_BENCH_ROUNDS rounds (default 20). Prints p50, p95 and max of each,
// and the load average. Not part of the test run.

import { loadavg } from 'node:os';
import type { Page } from 'playwright-core';
import { installFakeBridge } from '../web/e2e/fakeBridge';
import { runningTimer, seededContext } from '../web/e2e/displaySeed';
import { launchChromium, serveDist } from '../web/e2e/harness';
import { RoomFixture } from '../web/e2e/roomFixture';

const ROUNDS = Number(process.env.COLLAB_BENCH_ROUNDS ?? 20);
const SESSION = { accessToken: 'bench-access', refreshToken: 'bench-refresh', expiresAt: Date.now() + 3_600_000, email: 'bench@example.org', organisationName: 'Bench' };

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)] : NaN;
}

const summary = (name: string, values: number[]) =>
  `${name}: p50 ${percentile(values, 0.5).toFixed(1)} ms, p95 ${percentile(values, 0.95).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms (${values.length} rounds)`;

/** Resolves the epoch time at which `probe` first holds in the page, watched by a MutationObserver. */
function whenInPage(page: Page, probe: string): Promise<number> {
  return page.evaluate(
    (source) =>
      new Promise<number>((resolve, reject) => {
        const test = new Function(`return (${source});`) as () => boolean;
        if (test()) return resolve(Date.now());
        const observer = new MutationObserver(() => {
          if (!test()) return;
          observer.disconnect();
          resolve(Date.now());
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        setTimeout(() => reject(new Error(`not seen: ${source}`)), 15_000);
      }),
    probe,
  );
}

async function main(): Promise<void> {
  const room = await RoomFixture.start();
  const ui = await serveDist();
  const browser = await launchChromium();
  try {
    const token = room.descriptor.mediaSocketUrl.split('/ws/')[1];
    const context = await seededContext(browser, { 'tavrelin.account.session.v1': SESSION, 'tavrelin.timer.v1': runningTimer(1_200) });
    const operator = await context.newPage();
    await installFakeBridge(operator, {
      get_collaboration_room: { value: { ...room.descriptor, mediaSocketUrl: `ws://127.0.0.1:${room.port}/ws/${token}` } },
    });
    await operator.goto(`${ui.origin}/live`);
    await operator.getByText('Nothing waiting').waitFor();

    const phone = await (await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true })).newPage();
    await phone.goto(room.joinUrl('pastorUrl'));
    await phone.getByLabel('Room code').fill(room.descriptor.pin);
    await phone.getByRole('button', { name: 'Join room' }).click();
    await phone.getByText('Connected').waitFor();
    await phone.waitForFunction(() => /\d:\d\d$/.test(document.getElementById('clock')?.textContent ?? ''));

    const toCard: number[] = [];
    const toPhone: number[] = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      const seen = whenInPage(operator, `!!document.querySelector('[data-testid="collaboration-notification"]')`);
      // Alternate +5 and −5 minutes so the countdown stays near 20 minutes.
      const label = round % 2 === 0 ? 'Request +5 min' : 'Request \u22125 min';
      const pressed = await phone.evaluate((name) => {
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === name) as HTMLButtonElement;
        const at = Date.now();
        button.click();
        return at;
      }, label);
      toCard.push((await seen) - pressed);

      const before = (await phone.locator('#clock').textContent()) ?? '';
      const seconds = `((t) => t.split(':').reduce((sum, part) => sum * 60 + Math.abs(Number(part.replace(/[^0-9]/g, ''))), 0))`;
      const moved = whenInPage(phone, `Math.abs(${seconds}(document.getElementById('clock').textContent || '') - ${seconds}(${JSON.stringify(before)})) >= 240`);
      const approved = await operator.evaluate(() => {
        const panel = document.querySelector('[data-testid="team-requests"]')!;
        const button = [...panel.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Approve') as HTMLButtonElement;
        const at = Date.now();
        button.click();
        return at;
      });
      toPhone.push((await moved) - approved);
      await operator.getByText('Nothing waiting').waitFor();
      // A round costs the console's link a decision and a snapshot besides
      // its snapshot every 2 s; the room lets one address send 15 frames in
      // 10 s on a link, so rounds are paced as an operator would answer.
      await new Promise((resolve) => setTimeout(resolve, 3_000));
    }
    console.log(summary('request → operator card', toCard));
    console.log(summary('approval → phone countdown', toPhone));
    console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  } finally {
    await browser.close();
    await ui.close();
    await room.stop();
  }
}

void main().catch((error) => {
  console.error(error);
  process.exit(1);
});
