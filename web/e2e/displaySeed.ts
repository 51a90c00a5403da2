// Helpers for display tests: seed a fresh profile's storage before the app
// starts, and read pixels back from a screenshot.

import type { Browser, BrowserContext, Page } from 'playwright-core';
import { defaultOutput, type OutputRecord } from '../stores/outputsModel';

/** Local storage values written once, before any page of the context runs its scripts (text as is, the rest as JSON). */
export async function seedStorage(context: BrowserContext, values: Record<string, unknown>): Promise<void> {
  await context.addInitScript((entries: [string, string][]) => {
    if (localStorage.getItem('__seeded') === '1') return;
    for (const [key, value] of entries) localStorage.setItem(key, value);
    localStorage.setItem('__seeded', '1');
  }, Object.entries(values).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)] as [string, string]));
}

/** A fresh profile with the guided tour marked complete and these values stored before any page runs. */
export async function seededContext(
  browser: Browser,
  values: Record<string, unknown> = {},
  viewport = { width: 1400, height: 900 },
): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport, locale: 'en-GB', timezoneId: 'Europe/London' });
  await seedStorage(context, { 'tavrelin.tour.v1': 'complete', ...values });
  return context;
}

export function outputsState(outputs: Partial<OutputRecord>[], revision = 3): unknown {
  return {
    revision,
    updatedAt: Date.now(),
    outputs: outputs.map((o) => ({ ...defaultOutput(o.id ?? 'stage-display'), ...o })),
  };
}

/** A main timer running with `remaining` seconds left of `duration`. */
export function runningTimer(remaining: number, duration = 1200, extra: Record<string, unknown> = {}): unknown {
  const now = Date.now();
  return {
    sessionId: 'sc-e2e-run',
    revision: 4,
    updatedAt: now,
    originalDuration: duration,
    storedRemaining: duration,
    endsAt: now + remaining * 1000,
    startedAt: now - (duration - remaining) * 1000,
    pausedAt: null,
    live: true,
    message: '',
    displayMode: 'timer',
    warningMode: 'automatic',
    customAmberAt: null,
    customBlinkAt: null,
    ...extra,
  };
}

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** Colours of the given points of the page as drawn, each read from a one-pixel screenshot. */
export async function samplePixels(page: Page, points: readonly { x: number; y: number }[]): Promise<Rgb[]> {
  const pngs: string[] = [];
  for (const { x, y } of points) {
    const png = await page.screenshot({ clip: { x: Math.round(x), y: Math.round(y), width: 1, height: 1 } });
    pngs.push(png.toString('base64'));
  }
  return page.evaluate(async (data) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const ctx = canvas.getContext('2d')!;
    const out: { r: number; g: number; b: number }[] = [];
    for (const d of data) {
      const image = new Image();
      image.src = `data:image/png;base64,${d}`;
      await image.decode();
      ctx.clearRect(0, 0, 1, 1);
      ctx.drawImage(image, 0, 0);
      const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
      out.push({ r, g, b });
    }
    return out;
  }, pngs);
}

/** Seconds shown by a timer clock text ("12:34", "-00:05", "1:02:03"). */
export function clockSeconds(text: string): number {
  const negative = text.startsWith('-');
  const parts = text.replace('-', '').split(':').map(Number);
  const total = parts.reduce((acc, n) => acc * 60 + n, 0);
  return negative ? -total : total;
}

export function hexToRgb(hex: string): Rgb {
  return { r: parseInt(hex.slice(1, 3), 16), g: parseInt(hex.slice(3, 5), 16), b: parseInt(hex.slice(5, 7), 16) };
}

/** Posts a state on a sync channel from inside the page, as another window would. */
export async function postChannelState(page: Page, channel: string, payload: unknown): Promise<void> {
  await page.evaluate(
    ({ name, state }) => {
      const bc = new BroadcastChannel(name);
      bc.postMessage({ __tavrelin: true, kind: 'state', channel: name, payload: state });
      bc.close();
    },
    { name: channel, state: payload },
  );
}
