import { describe, expect, it } from 'vitest';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

describe('app shell', () => {
  it('shows the 404 page inside the shell for an unknown or unbuilt address', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/no-such-page`);
    await page.getByRole('heading', { name: 'Page not found' }).waitFor();
    expect(await page.getByText("The page you're looking for doesn't exist or has been moved.").isVisible()).toBe(true);
    expect(await page.title()).toBe('Page not found — Tavrelin');
    const nav = page.getByRole('navigation', { name: 'Main' });
    expect(await nav.getByRole('link').allInnerTexts()).toEqual([
      'Home', 'Quick Timer', 'Rooms', 'Quiz', 'Programmes', 'Templates', 'Outputs', 'Activity', 'Reports', 'Help & FAQ', 'Settings',
    ]);
    // Without an account the window is in guest mode: Collaboration stays in
    // its place as a locked button that explains itself.
    const locked = nav.locator('[data-tour="collaboration"]');
    expect(await locked.evaluate((element) => element.tagName)).toBe('BUTTON');
    expect(await locked.getAttribute('aria-haspopup')).toBe('dialog');
    expect(await nav.locator('[data-tour="programmes"]').getAttribute('href')).toBe('/programmes');
    await page.screenshot({ path: `${SCREENSHOT_DIR}/not-found-light.png` });

    await page.getByRole('link', { name: 'Go home' }).click();
    await page.waitForURL(`${suite.origin}/`);
    expect(await nav.locator('[data-tour="home"]').getAttribute('aria-current')).toBe('page');
    await context.close();
  });

  it('keeps the sidebar collapsed after a reload and shows the short version', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/activity`);
    await page.getByRole('button', { name: 'Collapse sidebar' }).click();
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.sidebar.collapsed'))).toBe('true');
    await page.reload();
    await page.getByRole('button', { name: 'Expand sidebar' }).waitFor();
    expect(await page.getByText(/^v\d+\.\d+\.\d+/).isVisible()).toBe(true);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.goto(`${suite.origin}/no-such-page`);
    await page.getByRole('heading', { name: 'Page not found' }).waitFor();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/not-found-collapsed-dark.png` });
    await page.getByRole('button', { name: 'Expand sidebar' }).click();
    expect(await page.getByText(/^Tavrelin \d+\.\d+\.\d+/).isVisible()).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.sidebar.collapsed'))).toBe('false');
    await context.close();
  });
});
