// Operator pages at small windows and at 200 % zoom: nothing spills out of
// its button or card and nothing needs sideways scrolling. 200 % zoom of a
// 1280×800 window lays pages out in 640×400 CSS pixels at twice the density.

import { describe, expect, it } from 'vitest';
import { runningTimer, seedStorage } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { overflowProblems } from './overflow';
import { browserSuite } from './suite';

const served = browserSuite();

const SIZES = [
  { label: '800×600', viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 },
  { label: '1024×640', viewport: { width: 1024, height: 640 }, deviceScaleFactor: 1 },
  { label: '200 % zoom', viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
] as const;

function activity(): unknown[] {
  const base = Date.UTC(2026, 11, 15, 19, 0, 0);
  return Array.from({ length: 6 }, (_, i) => ({
    id: `e${i}`,
    occurredAt: base + i * 60_000,
    category: 'timer',
    action: i % 2 ? 'Time adjusted' : 'Timer started',
    detail: 'A 20:00 countdown started for the evening session with the full band on stage.',
    actor: 'Operator',
  }));
}

function rooms(): unknown {
  const now = Date.now();
  const room = (id: string, name: string, timer: Record<string, unknown>) => ({ id, name, createdAt: now, timer: { durationSeconds: 600, storedRemaining: 600, endsAt: null, started: false, ...timer } });
  return {
    revision: 1,
    updatedAt: now,
    rooms: [room('r1', 'Breakout room with a long name', { started: true, endsAt: now - 3_600_000 }), room('r2', 'Green room', {})],
  };
}

describe('operator pages at any size', () => {
  it.each(SIZES)('nothing overflows at $label', async ({ label, viewport, deviceScaleFactor }) => {
    const live = await served.browser.newContext({ viewport, deviceScaleFactor, locale: 'en-GB' });
    // An overtime clock of "-10:02" is the widest the live card normally shows.
    await seedStorage(live, { 'tavrelin.tour.v1': 'complete', 'tavrelin.timer.v1': runningTimer(-602, 1200), 'tavrelin.activity.v1': activity(), 'tavrelin.timer-rooms.v1': rooms() });
    const idle = await served.browser.newContext({ viewport, deviceScaleFactor, locale: 'en-GB' });
    await seedStorage(idle, { 'tavrelin.tour.v1': 'complete' });
    const found: Record<string, string[]> = {};
    const tag = label.replace(/[^0-9a-z]+/gi, '-');
    for (const [context, path, ready] of [
      [live, '/live', 'countdown'],
      [live, '/rooms', 'room-card'],
      [live, '/activity', null],
      [live, '/settings', null],
      [live, '/', null],
      [idle, '/quick-timer', 'setup-duration'],
    ] as const) {
      const page = await context.newPage();
      await page.goto(`${served.origin}${path}`);
      await page.locator('main h1').first().waitFor();
      if (ready) await page.getByTestId(ready).first().waitFor();
      await page.waitForTimeout(300);
      const problems = await overflowProblems(page);
      if (problems.length) found[path] = problems;
      await page.screenshot({ path: `${SCREENSHOT_DIR}/layout-${tag}${path.replace(/\//g, '-') || '-home'}.png`, fullPage: true });
      await page.close();
    }
    await live.close();
    await idle.close();
    expect(found).toEqual({});
  });
});
