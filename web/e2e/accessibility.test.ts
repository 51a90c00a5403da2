// Keyboard and screen-reader use of the operator screens: axe-core finds no
// contrast or naming faults in either theme, focus lands on the new page (not
// the body) when the control that held it goes away, the timer's moments are
// announced politely, and the crash report comes before the tour.

import { createRequire } from 'node:module';
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { runningTimer, seedStorage } from './displaySeed';
import { installFakeBridge } from './fakeBridge';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();
const AXE_SOURCE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

interface AxeResult {
  violations: Array<{ id: string; nodes: Array<{ target: unknown[]; failureSummary?: string }> }>;
}

async function axeViolations(page: Page): Promise<string[]> {
  await page.addScriptTag({ path: AXE_SOURCE });
  const result = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run: (ctx: unknown, opts: unknown) => Promise<AxeResult> } }).axe;
    // Stage previews show the audience display exactly as the operator set it (colours, pulse); they are not operator text.
    return axe.run({ include: [document], exclude: [['[data-testid="stage-canvas"]']] }, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'] });
  });
  return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${JSON.stringify(n.target)} ${n.failureSummary?.split('\n')[1]?.trim() ?? ''}`));
}

async function newContext(values: Record<string, unknown>, viewport = { width: 1280, height: 800 }): Promise<BrowserContext> {
  const context = await served.browser.newContext({ viewport, locale: 'en-GB', timezoneId: 'Europe/London' });
  await seedStorage(context, { 'tavrelin.tour.v1': 'complete', ...values });
  return context;
}

const focusedText = (page: Page) => page.evaluate(() => `${document.activeElement?.tagName.toLowerCase()}: ${document.activeElement?.textContent?.trim()}`);

describe('accessibility of the operator screens', () => {
  const PAGES = [
    ['/live', 900],
    ['/live', 100],
    ['/', 900],
    ['/rooms', 900],
    ['/activity', 900],
    ['/settings', 900],
    ['/help', 900],
    ['/quick-timer', null],
  ] as const;
  const CASES = (['light', 'dark'] as const).flatMap((theme) => PAGES.map(([path, remaining]) => [theme, path, remaining] as const));

  // The live console is checked with green digits (900 s left) and amber ones (100 s).
  it.each(CASES)('axe finds no faults, %s theme, %s (%s s left)', async (theme, path, remaining) => {
    const now = Date.now();
    const rooms = {
      revision: 1,
      updatedAt: now,
      rooms: [
        { id: 'g', name: 'Green room', createdAt: now, timer: { durationSeconds: 600, storedRemaining: 600, endsAt: now + 590_000, started: true } },
        { id: 'a', name: 'Amber room', createdAt: now, timer: { durationSeconds: 600, storedRemaining: 90, endsAt: null, started: true } },
      ],
    };
    const context = await newContext({ 'tavrelin.theme.v1': theme, 'tavrelin.timer-rooms.v1': rooms, ...(remaining === null ? {} : { 'tavrelin.timer.v1': runningTimer(remaining, 1200) }) });
    const page = await context.newPage();
    await page.goto(`${served.origin}${path}`);
    await page.locator('main h1').first().waitFor();
    await page.waitForTimeout(400);
    const problems = await axeViolations(page);
    if (path === '/live') await page.screenshot({ path: `${SCREENSHOT_DIR}/a11y-${theme}-live-${remaining}.png` });
    await context.close();
    expect(problems).toEqual([]);
  });

  it('focus moves to the new page heading after Start Quick Timer, Start Timer, End Timer and the tour', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' });
    const page = await context.newPage();
    await page.goto(`${served.origin}/`);
    const tour = page.getByRole('dialog', { name: 'Welcome to Tavrelin' });
    await tour.waitFor();
    await page.keyboard.press('Escape');
    await tour.waitFor({ state: 'detached' });
    await expect.poll(() => focusedText(page)).toBe('h1: Tavrelin');

    await page.getByRole('link', { name: 'Start Quick Timer' }).focus();
    await page.keyboard.press('Enter');
    await page.waitForURL(`${served.origin}/quick-timer`);
    await expect.poll(() => focusedText(page)).toBe('h1: Quick Timer');

    await page.getByRole('button', { name: 'Start Timer' }).focus();
    await page.keyboard.press('Enter');
    await page.waitForURL(`${served.origin}/live`);
    await expect.poll(() => focusedText(page)).toMatch(/^h1: Quick Timer · /);

    await page.getByRole('button', { name: 'End Timer' }).click();
    await page.getByRole('alertdialog', { name: 'End current timer?' }).getByRole('button', { name: 'End Timer' }).click();
    await page.waitForURL(`${served.origin}/quick-timer`);
    await expect.poll(() => focusedText(page)).toBe('h1: Quick Timer');
    await context.close();
  });

  it('announces one minute left, pause and resume, and time up, without counting the seconds', async () => {
    const context = await newContext({ 'tavrelin.timer.v1': runningTimer(70, 1200) });
    const page = await context.newPage();
    await page.goto(`${served.origin}/live`);
    const announcer = page.getByTestId('timer-announcer');
    expect(await announcer.getAttribute('aria-live')).toBe('polite');
    // Record every text the region ever holds.
    await page.evaluate(() => {
      const region = document.querySelector('[data-testid="timer-announcer"]')!;
      const heard: string[] = [];
      (window as unknown as { heard: string[] }).heard = heard;
      new MutationObserver(() => {
        const text = region.textContent ?? '';
        if (text) heard.push(text);
      }).observe(region, { childList: true, characterData: true, subtree: true });
    });
    const heard = () => page.evaluate(() => (window as unknown as { heard: string[] }).heard);
    await expect.poll(heard, { timeout: 20_000 }).toEqual(['1 minute remaining']);
    await page.getByRole('button', { name: 'Pause' }).click();
    await expect.poll(heard).toEqual(['1 minute remaining', 'Timer paused']);
    await page.getByRole('button', { name: 'Resume' }).click();
    await expect.poll(heard).toEqual(['1 minute remaining', 'Timer paused', 'Timer resumed']);
    await page.getByRole('button', { name: '−1 min' }).click();
    await expect.poll(heard).toEqual(['1 minute remaining', 'Timer paused', 'Timer resumed', 'Time is up']);
    await page.waitForTimeout(1500);
    expect(await heard()).toHaveLength(4);
    await context.close();
  });

  it('shows the crash report first and the tour only after it is closed', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-GB' });
    const page = await context.newPage();
    const report = {
      id: 'crash-1',
      occurredAtMs: Date.now() - 60_000,
      appVersion: '0.1.0',
      operatingSystem: 'linux',
      summary: 'The previous Tavrelin session ended unexpectedly.',
      technicalDetail: 'Unexpected process termination detected during the next launch.',
    };
    await installFakeBridge(page, { get_pending_crash_report: { value: report }, delete_pending_crash_report: { value: null } });
    await page.goto(`${served.origin}/`);
    const crash = page.getByRole('alertdialog', { name: 'Tavrelin closed unexpectedly' });
    await crash.waitFor();
    await page.waitForTimeout(500);
    expect(await page.getByTestId('guided-tour').count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.closest('[role="alertdialog"]') !== null)).toBe(true);
    await page.screenshot({ path: `${SCREENSHOT_DIR}/crash-before-tour.png` });
    await crash.getByRole('button', { name: 'Dismiss' }).click();
    await page.getByRole('dialog', { name: 'Welcome to Tavrelin' }).waitFor();
    expect(await crash.count()).toBe(0);
    await context.close();
  });
});
