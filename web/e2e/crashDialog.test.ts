import { describe, expect, it } from 'vitest';
import { bridgeCalls, installFakeBridge } from './fakeBridge';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

const REPORT = {
  id: 'crash-1765800000000',
  occurredAtMs: 1765800000000,
  appVersion: '0.1.0',
  operatingSystem: 'macos',
  summary: 'The previous Tavrelin session ended unexpectedly.',
  technicalDetail: 'Unexpected process termination detected during the next launch. ' + 'x'.repeat(300),
};

describe('crash dialog', () => {
  it('offers a pending report, cannot be escaped, and deletes it without waiting', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await installFakeBridge(page, { get_pending_crash_report: { value: REPORT }, delete_pending_crash_report: { never: true } });
    await page.goto(`${suite.origin}/settings`);
    const dialog = page.getByRole('alertdialog', { name: 'Tavrelin closed unexpectedly' });
    await dialog.waitFor();
    await dialog.getByText('A privacy-filtered diagnostic report is available. Nothing will be uploaded without your permission.').waitFor();
    await dialog.getByText('Secure crash-report sending is not available in this pilot build.', { exact: false }).waitFor();

    await page.keyboard.press('Escape');
    await page.mouse.click(10, 10);
    expect(await dialog.isVisible()).toBe(true);

    await dialog.getByRole('button', { name: 'Review report' }).click();
    await dialog.getByText(REPORT.summary).waitFor();
    for (const term of ['When', 'Version', 'System', 'Summary', 'Technical detail']) {
      expect(await dialog.getByText(term, { exact: true }).isVisible()).toBe(true);
    }
    expect(await dialog.getByText('macos').isVisible()).toBe(true);
    await dialog.getByText('Quiz content, messages, room links, access tokens, email addresses and organisation data are excluded.').waitFor();
    expect(await dialog.getByRole('button').allInnerTexts()).toEqual(['Hide report', 'Dismiss', 'Delete report']);
    await page.screenshot({ path: `${SCREENSHOT_DIR}/crash-dialog-light.png` });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.waitForTimeout(300);
    await page.screenshot({ path: `${SCREENSHOT_DIR}/crash-dialog-dark.png` });

    await dialog.getByRole('button', { name: 'Hide report' }).click();
    expect(await dialog.getByText(REPORT.summary).count()).toBe(0);

    await dialog.getByRole('button', { name: 'Delete report' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('link', { name: 'Home' }).click();
    await page.waitForURL(`${suite.origin}/`);
    // Other shell services (the quit guard) also talk to the host; only the report calls matter here.
    const reportCalls = (await bridgeCalls(page)).map((c) => c.name).filter((name) => name.endsWith('crash_report'));
    expect(reportCalls).toEqual(['get_pending_crash_report', 'delete_pending_crash_report']);
    await context.close();
  });

  it.each([
    ['no report', { value: null }],
    ['an incomplete report', { value: { ...REPORT, technicalDetail: undefined } }],
    ['a refused call', { reject: 'Tavrelin could not read the report.' }],
  ])('shows nothing for %s', async (_, answer) => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await installFakeBridge(page, { get_pending_crash_report: answer });
    await page.goto(`${suite.origin}/settings`);
    await page.waitForFunction(() => ((window as unknown as { __bridgeCalls: unknown[] }).__bridgeCalls ?? []).length > 0);
    await page.waitForTimeout(100);
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    await context.close();
  });

  it('does not ask outside the desktop host', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/settings`);
    await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    expect(await page.evaluate(() => 'qt' in window)).toBe(false);
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    await context.close();
  });
});
