import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

const countdown = (page: Page) => page.getByTestId('countdown');
const clockSeconds = async (page: Page) => {
  const text = (await countdown(page).innerText()).trim();
  const sign = text.startsWith('-') ? -1 : 1;
  return sign * text.replace('-', '').split(':').map(Number).reduce((acc, n) => acc * 60 + n, 0);
};
const storedTimer = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.timer.v1') ?? 'null'));

describe('quick timer', () => {
  it('a second window follows start, pause, adjust and reset', async () => {
    const { context, pages } = await openPages(suite.browser, 2);
    const [a, b] = pages;
    await a.goto(`${suite.origin}/quick-timer`);
    await b.goto(`${suite.origin}/`);
    await b.getByRole('link', { name: 'Start Quick Timer' }).waitFor();

    await a.getByRole('button', { name: '10 min', exact: true }).click();
    expect(await a.getByTestId('setup-duration').innerText()).toBe('10:00');
    await a.getByRole('button', { name: 'Start Timer' }).click();
    await a.waitForURL(`${suite.origin}/live`);

    // Home in the other window offers the way back, and its sidebar shows the live timer.
    await b.getByRole('link', { name: 'Return to Live Timer' }).waitFor();
    await b.getByTestId('live-indicator').getByText('Live Timer').waitFor();
    await b.getByRole('link', { name: 'Return to Timer' }).click();
    await b.waitForURL(`${suite.origin}/live`);
    expect(await b.getByTestId('live-indicator').count()).toBe(0);
    expect(await b.getByTestId('live-badge').innerText()).toMatch(/live/i);
    expect(await clockSeconds(b)).toBeGreaterThan(590);

    await a.getByRole('button', { name: 'Pause' }).click();
    await b.getByRole('button', { name: 'Resume' }).waitFor();
    expect(await b.getByTestId('live-badge').innerText()).toMatch(/paused/i);
    const paused = await clockSeconds(b);
    expect(paused).toBe(await clockSeconds(a));

    await a.getByRole('button', { name: '+5 min' }).click();
    await expect.poll(() => clockSeconds(b)).toBe(paused + 300);

    await b.getByRole('button', { name: 'Reset' }).click();
    await a.waitForURL(`${suite.origin}/quick-timer`);
    await b.waitForURL(`${suite.origin}/quick-timer`);
    expect(await a.getByTestId('setup-duration').innerText()).toBe('10:00');

    await a.goto(`${suite.origin}/activity`);
    const rows = a.getByRole('list', { name: 'Activity entries' }).getByRole('listitem');
    await rows.first().waitFor();
    expect(await rows.allInnerTexts()).toEqual([
      expect.stringContaining('Timer reset'),
      expect.stringContaining('Time adjusted'),
      expect.stringContaining('Timer paused'),
      expect.stringContaining('Timer started'),
    ]);
    await context.close();
  });

  it('starts from the default in the settings only until the timer is first used', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/`);
    await page.evaluate(() =>
      localStorage.setItem('tavrelin.settings.v1', JSON.stringify({ revision: 3, updatedAt: 1000, settings: { defaultQuickTimerSeconds: 420 } })),
    );
    await page.goto(`${suite.origin}/quick-timer`);
    await expect.poll(() => page.getByTestId('setup-duration').innerText()).toBe('07:00');
    await page.getByRole('button', { name: 'Increase one minute' }).click();
    await page.getByRole('button', { name: 'Decrease one minute' }).click();
    await page.getByRole('button', { name: 'Decrease one minute' }).click();
    expect(await page.getByTestId('setup-duration').innerText()).toBe('06:00');
    await page.evaluate(() =>
      localStorage.setItem('tavrelin.settings.v1', JSON.stringify({ revision: 9, updatedAt: 2000, settings: { defaultQuickTimerSeconds: 1800 } })),
    );
    await page.reload();
    await page.getByTestId('setup-duration').waitFor();
    await page.waitForTimeout(300);
    expect(await page.getByTestId('setup-duration').innerText()).toBe('06:00');
    // One minute is the floor.
    for (let i = 0; i < 6; i += 1) await page.getByRole('button', { name: 'Decrease one minute' }).click();
    expect(await page.getByTestId('setup-duration').innerText()).toBe('01:00');
    await context.close();
  });

  it('a reload during a running countdown resumes it with the right time', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/quick-timer`);
    await page.getByLabel('Custom', { exact: true }).fill('2:30');
    await page.keyboard.press('Enter');
    expect(await page.getByTestId('setup-duration').innerText()).toBe('02:30');
    await page.getByRole('button', { name: 'Start Timer' }).click();
    await page.waitForURL(`${suite.origin}/live`);
    const before = await storedTimer(page);

    await page.waitForTimeout(1200);
    await page.reload();
    await countdown(page).waitFor();
    const after = await storedTimer(page);
    expect(after.endsAt).toBe(before.endsAt);
    expect(after.revision).toBe(before.revision);
    const expected = Math.floor((before.endsAt - (await page.evaluate(() => Date.now()))) / 1000);
    expect(Math.abs((await clockSeconds(page)) - expected)).toBeLessThanOrEqual(1);
    expect(await clockSeconds(page)).toBeLessThan(149);
    await context.close();
  });

  it('the setup page guards a running timer and ends it only after confirmation', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/quick-timer`);
    await page.getByRole('button', { name: 'Start Timer' }).click();
    await page.waitForURL(`${suite.origin}/live`);
    await page.getByRole('button', { name: 'Setup' }).click();
    await page.getByText('A Quick Timer is already running.').waitFor();
    await page.getByRole('button', { name: 'End Current Timer' }).click();
    await page.getByRole('alertdialog', { name: 'End current timer?' }).getByRole('button', { name: 'Keep Timer Running' }).click();
    expect((await storedTimer(page)).live).toBe(true);
    await page.getByRole('button', { name: 'End Current Timer' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'End Timer' }).click();
    await page.getByRole('button', { name: 'Start Timer' }).waitFor();
    expect((await storedTimer(page)).live).toBe(false);
    await context.close();
  });
});

describe('activity export', () => {
  it('downloads the filtered log as CSV, newest first', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/activity`);
    await page.getByText('No matching activity yet').waitFor();
    expect(await page.getByRole('button', { name: 'Export CSV' }).isDisabled()).toBe(true);
    await page.evaluate(() => {
      const entries = [
        { id: 'a', occurredAt: Date.UTC(2025, 2, 9, 18, 4, 5, 123), category: 'timer', action: 'Timer started', detail: '05:00 countdown started.', actor: 'Operator' },
        { id: 'b', occurredAt: Date.UTC(2025, 2, 9, 18, 5, 0, 0), category: 'quiz', action: 'Quiz reset', detail: 'Scores and results for "Finals" were reset.', actor: 'Operator' },
        { id: 'c', occurredAt: Date.UTC(2025, 2, 9, 18, 6, 0, 0), category: 'quiz', action: 'Quiz lifeline used', detail: '-5 points =risk', actor: '@Sam' },
      ];
      localStorage.setItem('tavrelin.activity.v1', JSON.stringify(entries));
    });
    await page.reload();
    await page.getByRole('radio', { name: 'Quiz' }).click();
    await page.getByLabel('Search activity').fill('  ');
    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe('Tavrelin-activity-log.csv');
    const csv = readFileSync((await file.path())!, 'utf8');
    expect(csv).toBe(
      [
        '"Date and time","Category","Action","Detail","Actor"',
        `"2025-03-09T18:06:00.000Z","quiz","Quiz lifeline used","'-5 points =risk","'@Sam"`,
        '"2025-03-09T18:05:00.000Z","quiz","Quiz reset","Scores and results for ""Finals"" were reset.","Operator"',
      ].join('\r\n'),
    );
    await page.getByText('Activity log downloaded.').waitFor();

    await page.getByRole('button', { name: 'Clear activity log' }).click();
    await page.getByRole('button', { name: 'Clear log' }).click();
    await page.getByText('Activity log cleared.').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.activity.v1'))).toBe('[]');
    await context.close();
  });
});

describe('screens', () => {
  for (const theme of ['light', 'dark'] as const) {
    it(`look right in ${theme} mode`, async () => {
      const { context, pages } = await openPages(suite.browser);
      const [page] = pages;
      await page.addInitScript((t) => localStorage.setItem('tavrelin.theme.v1', t), theme);
      await page.goto(`${suite.origin}/`);
      await page.getByRole('heading', { name: 'Tavrelin', exact: true }).waitFor();
      await page.screenshot({ path: `${SCREENSHOT_DIR}/home-${theme}.png` });

      await page.goto(`${suite.origin}/help`);
      await page.getByRole('button', { name: /Start a quick timer/ }).click();
      await page.screenshot({ path: `${SCREENSHOT_DIR}/help-${theme}.png`, fullPage: true });

      await page.goto(`${suite.origin}/quick-timer`);
      await page.getByRole('button', { name: '20 min', exact: true }).click();
      await page.screenshot({ path: `${SCREENSHOT_DIR}/quick-timer-${theme}.png` });
      await page.getByRole('button', { name: 'Start Timer' }).click();
      await page.getByRole('button', { name: 'WRAP UP' }).click();
      await page.getByRole('button', { name: '−10 min' }).click();
      await page.getByRole('button', { name: '−5 min' }).click();
      await page.getByTestId('countdown').and(page.locator('[data-colour="amber"]')).waitFor();
      await page.screenshot({ path: `${SCREENSHOT_DIR}/live-${theme}.png` });

      await page.goto(`${suite.origin}/activity`);
      await page.getByRole('list', { name: 'Activity entries' }).waitFor();
      await page.screenshot({ path: `${SCREENSHOT_DIR}/activity-${theme}.png` });
      await context.close();
    });
  }
});
