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
// COLLAB_BENCH_RELAY=1 measures an internet room instead: the relay
// (build/services/relay/tavrelin-relay) with the account service on
// loopback, the console holding the room as an internet room.
// COLLAB_BENCH_ROUNDS rounds (default 20). Prints p50, p95 and max of each,
// and the load average. Not part of the test run.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { buildSettings, startAccountService } from '../tests/accounts/run_service.mjs';
import { installFakeBridge } from '../web/e2e/fakeBridge';
import { runningTimer, seededContext } from '../web/e2e/displaySeed';
import { launchChromium, serveDist } from '../web/e2e/harness';
import { accountCall, freePort, startRelay } from '../web/e2e/relayFixture';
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

interface BenchRoom {
  /** Opens the console on the live screen, holding the room. */
  operator(browser: Browser, origin: string): Promise<Page>;
  /** The Event Lead phone, joined. */
  phone(browser: Browser): Promise<Page>;
  stop(): Promise<void>;
}

async function openConsole(browser: Browser, origin: string, room: unknown, cloud: boolean): Promise<Page> {
  const context = await seededContext(browser, { 'tavrelin.account.session.v1': SESSION, 'tavrelin.timer.v1': runningTimer(1_200) });
  const operator = await context.newPage();
  await installFakeBridge(operator, { get_collaboration_room: { value: cloud ? null : room } });
  if (cloud) await operator.addInitScript((value) => sessionStorage.setItem('tavrelin-active-cloud-room', value), JSON.stringify(room));
  await operator.goto(`${origin}/live`);
  await operator.getByText('Nothing waiting').waitFor();
  return operator;
}

async function newPhone(browser: Browser, url: string): Promise<Page> {
  return (await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true })).newPage().then(async (phone) => {
    await phone.goto(url);
    return phone;
  });
}

async function localRoom(): Promise<BenchRoom> {
  const room = await RoomFixture.start();
  const token = room.descriptor.mediaSocketUrl.split('/ws/')[1];
  return {
    operator: (browser, origin) => openConsole(browser, origin, { ...room.descriptor, mediaSocketUrl: `ws://127.0.0.1:${room.port}/ws/${token}` }, false),
    phone: async (browser) => {
      const phone = await newPhone(browser, room.joinUrl('pastorUrl'));
      await phone.getByLabel('Room code').fill(room.descriptor.pin);
      await phone.getByRole('button', { name: 'Join room' }).click();
      return phone;
    },
    stop: () => room.stop(),
  };
}

async function relayRoom(): Promise<BenchRoom> {
  const work = mkdtempSync(join(tmpdir(), 'tavrelin-relay-bench-'));
  const caDir = join(work, 'ca');
  execFileSync(resolve(__dirname, '..', 'tests', 'accounts', 'make_test_ca.sh'), [caDir], { stdio: 'ignore' });
  const caFile = join(caDir, 'ca.pem');
  const publicKey = buildSettings().accountServicePublicKey;
  const accounts = await startAccountService({ workDir: join(work, 'accounts'), caDir, origins: [], port: await freePort() });
  const relay = await startRelay({ workDir: join(work, 'relay'), accountServiceUrl: accounts.url, publicKey, caFile });
  const signedUp = await accountCall(accounts.url, caFile, publicKey, '/auth/v1/signup', {
    email: 'bench@example.org',
    password: 'stage-ready-2026',
    data: { account_intent: 'create_organisation', organisation_name: 'Bench' },
  });
  const created = await fetch(`${relay.url}/v1/rooms`, {
    method: 'POST',
    headers: { authorization: `Bearer ${signedUp.body.access_token}`, 'x-tavrelin-feature': 'collaboration' },
  });
  if (created.status !== 201) throw new Error(`The relay refused the room: ${created.status}`);
  const made = await created.json();
  // The descriptor the host's room command makes of the relay's answer.
  const room = { ...made, transport: 'cloud', sessionId: made.roomId, port: 0, localAddress: relay.url, pin: '' };
  delete room.roomId;
  return {
    operator: (browser, origin) => openConsole(browser, origin, room, true),
    phone: (browser) => newPhone(browser, room.pastorUrl),
    stop: async () => {
      await relay.stop();
      await accounts.stop();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

async function main(): Promise<void> {
  const room = process.env.COLLAB_BENCH_RELAY ? await relayRoom() : await localRoom();
  const ui = await serveDist();
  const browser = await launchChromium();
  try {
    const operator = await room.operator(browser, ui.origin);
    const phone = await room.phone(browser);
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
