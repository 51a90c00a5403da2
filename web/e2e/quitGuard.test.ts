import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { bridgeCalls, installFakeBridge, type FakeAnswer } from './fakeBridge';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

// This run started as the file loaded; the run identifier carries that moment.
const RUN_ID = `4242-${Date.now()}`;

const HOST: Record<string, FakeAnswer> = {
  app_run_id: { value: RUN_ID },
  get_pending_crash_report: { value: null },
  list_windows: { value: [{ label: 'main' }, { label: 'tavrelin-output-stage-display' }] },
  close_window: { value: true },
  quit_app: { value: null },
};

/** A timer started an hour ago, before this run, with nine minutes to go. */
function runningTimer(now: number) {
  return { sessionId: 'sc-left-over', revision: 4, updatedAt: now - 3_600_000, originalDuration: 4_140, storedRemaining: 4_140, endsAt: now + 540_000, startedAt: now - 3_600_000, pausedAt: null, live: true, message: '', displayMode: 'timer', warningMode: 'automatic', customAmberAt: null, customBlinkAt: null };
}

async function seed(page: Page, runId: string): Promise<void> {
  await page.goto(`${suite.origin}/help`);
  await page.evaluate(
    ({ timer, runId }) => {
      localStorage.setItem('tavrelin.timer.v1', JSON.stringify(timer));
      localStorage.setItem('tavrelin.desktop.app-run.v1', runId);
    },
    { timer: runningTimer(Date.now()), runId },
  );
}

const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
const activityActions = async (page: Page) => (JSON.parse((await stored(page, 'tavrelin.activity.v1')) ?? '[]') as Array<{ action: string }>).map((e) => e.action);

describe('start-up clean-up and quit guard in the desktop host', () => {
  it('ends a timer left live by an earlier run, but keeps it across a reload of the same run', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await seed(page, '1111-1765700000000');
    await installFakeBridge(page, HOST);
    await page.goto(`${suite.origin}/live`);
    await page.waitForURL(`${suite.origin}/quick-timer`);
    expect(JSON.parse((await stored(page, 'tavrelin.timer.v1'))!).live).toBe(false);
    expect(await stored(page, 'tavrelin.desktop.app-run.v1')).toBe(RUN_ID);
    expect(await activityActions(page)).toEqual(['Timer ended']);

    await page.getByRole('button', { name: 'Start Timer' }).click();
    await page.waitForURL(`${suite.origin}/live`);
    await page.reload();
    await expect.poll(async () => (await bridgeCalls(page)).some((c) => c.name === 'app_run_id')).toBe(true);
    await page.waitForTimeout(200);
    expect(page.url()).toBe(`${suite.origin}/live`);
    expect(JSON.parse((await stored(page, 'tavrelin.timer.v1'))!).live).toBe(true);
    await context.close();
  });

  it('asks before quitting while timing; quitting ends the timer, closes the displays and then quits', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await seed(page, RUN_ID);
    await installFakeBridge(page, HOST);
    await page.goto(`${suite.origin}/live`);
    await page.getByTestId('countdown').waitFor();
    await page.waitForFunction(() => typeof window.__tavrelinRequestClose === 'function');

    expect(await page.evaluate(() => window.__tavrelinRequestClose!())).toBe(true);
    const dialog = page.getByRole('alertdialog', { name: 'End the current session and quit?' });
    await dialog.getByText('Tavrelin is still timing. Quitting will end the current timer, close every display, and finish the active programme session.').waitFor();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/quit-guard.png` });
    await dialog.getByRole('button', { name: 'Keep Tavrelin Open' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect((await bridgeCalls(page)).map((c) => c.name)).not.toContain('quit_app');

    await page.evaluate(() => window.__tavrelinRequestClose!());
    await dialog.getByRole('button', { name: 'End Session & Quit' }).click();
    await expect.poll(async () => (await bridgeCalls(page)).map((c) => c.name).filter((n) => ['list_windows', 'close_window', 'quit_app'].includes(n))).toEqual([
      'list_windows',
      'close_window',
      'quit_app',
    ]);
    const close = (await bridgeCalls(page)).find((c) => c.name === 'close_window');
    expect(close?.args).toEqual({ label: 'tavrelin-output-stage-display' });
    expect(JSON.parse((await stored(page, 'tavrelin.timer.v1'))!).live).toBe(false);
    expect(await activityActions(page)).not.toContain('Timer ended');
    await context.close();
  });

  it('quits without a question when nothing is live', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await installFakeBridge(page, HOST);
    await page.goto(`${suite.origin}/`);
    await page.waitForFunction(() => typeof window.__tavrelinRequestClose === 'function');
    await page.evaluate(() => window.__tavrelinRequestClose!());
    await expect.poll(async () => (await bridgeCalls(page)).map((c) => c.name)).toContain('quit_app');
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    await context.close();
  });

  it('installs no guard in a display window', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await installFakeBridge(page, HOST, 'tavrelin-output-stage-display');
    await page.goto(`${suite.origin}/help`);
    await page.getByRole('heading', { name: 'Help & FAQ' }).waitFor();
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => typeof window.__tavrelinRequestClose)).toBe('undefined');
    expect((await bridgeCalls(page)).map((c) => c.name)).not.toContain('app_run_id');
    await context.close();
  });
});
