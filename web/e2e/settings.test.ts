import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

async function openSettings(page: Page) {
  await page.goto(`${suite.origin}/settings`);
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
}

const storedSettings = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.settings.v1') ?? 'null'));

describe('settings page', () => {
  it('carries an edit made in one tab to a second tab', async () => {
    const { context, pages } = await openPages(suite.browser, 2);
    const [first, second] = pages;
    await openSettings(first);
    await openSettings(second);
    expect(await first.title()).toBe('Settings — Tavrelin');

    await first.getByLabel('New preset message').fill('Thank you');
    await first.getByRole('button', { name: 'Add preset' }).click();
    await second.getByText('Thank you', { exact: true }).waitFor();

    await first.getByRole('radio', { name: '12-hour' }).click();
    await second.getByText('show as 2:30 PM.', { exact: false }).waitFor();

    await first.getByRole('radio', { name: 'Fast' }).click();
    await second.getByRole('radio', { name: 'Fast', checked: true }).waitFor();
    expect(await storedSettings(second)).toMatchObject({ settings: { tickerSpeed: 'fast', timeFormat: '12h' } });
    await context.close();
  });

  it('validates presets and warning times with the fixed sentences and stores nothing invalid', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await openSettings(page);

    await page.getByLabel('New preset message').fill('wrap up');
    await page.keyboard.press('Enter');
    await page.getByText('That preset already exists.').waitFor();

    await page.getByRole('radio', { name: 'Custom' }).click();
    await page.getByLabel('Amber starts at', { exact: true }).fill('2:00');
    await page.getByLabel('Blinking amber starts at').fill('3:00');
    await page.keyboard.press('Enter');
    await page.getByText('Blinking amber must start after amber — use a smaller time than the amber threshold.').waitFor();
    expect(await storedSettings(page)).toMatchObject({ settings: { customAmberAt: 300, customBlinkAt: 180 } });

    await page.getByLabel('Blinking amber starts at').fill('1');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('tavrelin.settings.v1') ?? '{}').settings?.customBlinkAt === 60);
    expect(await storedSettings(page)).toMatchObject({ settings: { customAmberAt: 120, customBlinkAt: 60 } });

    const quick = page.getByLabel('Default quick timer');
    await quick.fill('0:30');
    await quick.press('Enter');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('tavrelin.settings.v1') ?? '{}').settings?.defaultQuickTimerSeconds === 60);
    // The field shows the stored value once the page has drawn it.
    await expect.poll(() => quick.inputValue()).toBe('01:00');
    await quick.fill('soon');
    await quick.press('Enter');
    await expect.poll(() => quick.inputValue()).toBe('01:00');
    expect(await storedSettings(page)).toMatchObject({ settings: { defaultQuickTimerSeconds: 60 } });
    await context.close();
  });

  it('edits, moves and deletes presets', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await openSettings(page);
    const list = page.getByRole('list', { name: 'Message presets' });

    await page.getByRole('button', { name: 'Move 5 MINUTES up' }).click();
    expect((await storedSettings(page)).settings.messagePresets).toEqual(['5 MINUTES', 'WRAP UP', '2 MINUTES', 'PLEASE FINISH']);

    await list.getByRole('listitem').nth(1).getByRole('button', { name: 'Edit' }).click();
    const editor = page.getByLabel('Preset message', { exact: true });
    await editor.fill('Please finish');
    await editor.press('Enter');
    await page.getByText('That preset already exists.').waitFor();
    await editor.press('Escape');
    await editor.waitFor({ state: 'detached' });

    for (const preset of ['5 MINUTES', 'WRAP UP', '2 MINUTES', 'PLEASE FINISH']) {
      await page.getByRole('button', { name: `Delete ${preset}` }).click();
    }
    await page.getByText('No presets. Add one below.').waitFor();
    expect((await storedSettings(page)).settings.messagePresets).toEqual([]);
    await context.close();
  });

  it('an open preset edit saves the preset it was opened on after another tab changed the list', async () => {
    const { context, pages } = await openPages(suite.browser, 2);
    const [page, other] = pages;
    await openSettings(page);
    await openSettings(other);
    await page.getByRole('list', { name: 'Message presets' }).getByRole('listitem').nth(1).getByRole('button', { name: 'Edit' }).click();
    const editor = page.getByLabel('Preset message', { exact: true });
    expect(await editor.inputValue()).toBe('5 MINUTES');

    // Meanwhile the first preset goes in the other tab: the list moves under the open editor.
    await other.getByRole('button', { name: 'Delete WRAP UP' }).click();
    await page.getByRole('button', { name: 'Delete WRAP UP' }).waitFor({ state: 'detached' });
    expect(await editor.inputValue()).toBe('5 MINUTES');
    await editor.fill('4 minutes');
    await editor.press('Enter');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('tavrelin.settings.v1') ?? '{}').settings?.messagePresets?.includes('4 minutes'));
    expect((await storedSettings(page)).settings.messagePresets).toEqual(['4 minutes', '2 MINUTES', 'PLEASE FINISH']);
    await context.close();
  });

  it('refuses a default quick timer beyond 24 hours and keeps the old one', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await openSettings(page);
    const quick = page.getByLabel('Default quick timer');
    await quick.fill('99:99:99');
    await quick.press('Enter');
    await page.getByText('The default quick timer can be at most 24:00:00 (24 hours).').waitFor();
    expect(await quick.inputValue()).toBe('20:00');
    await quick.fill('24:00:00');
    await quick.press('Enter');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('tavrelin.settings.v1') ?? '{}').settings?.defaultQuickTimerSeconds === 86_400);
    expect(await page.getByText('The default quick timer can be at most 24:00:00 (24 hours).').count()).toBe(0);
    await context.close();
  });

  it('switches the theme, resets settings, and clears local data after confirmation', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.emulateMedia({ colorScheme: 'light' });
    await openSettings(page);
    await page.setViewportSize({ width: 1280, height: 2600 });
    await page.screenshot({ path: `${SCREENSHOT_DIR}/settings-light.png` });

    await page.getByRole('radio', { name: 'Dark' }).click();
    expect(await page.evaluate(() => [document.documentElement.classList.contains('dark'), document.documentElement.style.colorScheme])).toEqual([true, 'dark']);
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.theme.v1'))).toBe('dark');
    await page.screenshot({ path: `${SCREENSHOT_DIR}/settings-dark.png` });
    await page.setViewportSize({ width: 1280, height: 800 });

    await page.getByRole('radio', { name: 'Follow computer' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));

    await page.getByRole('radio', { name: 'Slow' }).click();
    await page.getByRole('button', { name: 'Reset settings to default' }).click();
    await page.getByText('Settings restored').waitFor();
    await page.getByRole('radio', { name: 'Normal', checked: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.theme.v1'))).toBe('system');

    await page.evaluate(() => {
      localStorage.setItem('tavrelin.programmes.v1', '[{"id":"prg-1"}]');
      localStorage.setItem('morvanta.programmes.v1', '[]');
      localStorage.setItem('other.key', 'kept');
    });
    await page.getByRole('button', { name: 'Clear local data' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Clear all local data?' });
    await dialog.waitFor();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/settings-clear-dialog-dark.png` });
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Tab');
    expect(await page.evaluate(() => !!document.activeElement?.closest('[role="alertdialog"]'))).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Clear local data');

    await page.getByRole('button', { name: 'Clear local data' }).click();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.programmes.v1'))).not.toBeNull();

    await page.getByRole('button', { name: 'Clear local data' }).click();
    await dialog.getByRole('button', { name: 'Clear data' }).click();
    await page.waitForURL(`${suite.origin}/`);
    await page.getByRole('navigation', { name: 'Main' }).waitFor();
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    expect(keys.filter((k) => k.startsWith('morvanta.') || k === 'tavrelin.programmes.v1' || k === 'tavrelin.theme.v1')).toEqual([]);
    expect(keys).toContain('other.key');
    await context.close();
  });

  it('resizes an uploaded logo to a JPEG in the browser, and refuses other image types', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await openSettings(page);
    const png = await page.evaluate(async () => {
      const canvas = new OffscreenCanvas(1280, 480);
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = '#1d4ed8';
      ctx.fillRect(0, 0, 640, 480);
      const blob = await canvas.convertToBlob({ type: 'image/png' });
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const input = page.getByTestId('logo-file');
    await input.setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: Buffer.from(png) });
    await page.getByText('Report preview: Tavrelin with your logo.').waitFor();
    const logo = (await storedSettings(page)).settings.organisationLogoDataUrl as string;
    expect(logo.startsWith('data:image/jpeg;base64,')).toBe(true);
    const size = await page.evaluate(async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, logo);
    expect(size).toEqual([640, 240]);
    await page.getByRole('button', { name: 'Replace logo' }).waitFor();

    await input.setInputFiles({ name: 'logo.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
    await page.getByText('Use a PNG, JPEG or WebP image.').waitFor();
    await input.setInputFiles({ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not a png') });
    await page.getByText('Tavrelin could not read that image.').waitFor();
    expect((await storedSettings(page)).settings.organisationLogoDataUrl).toBe(logo);

    await page.getByRole('button', { name: 'Remove' }).click();
    await page.getByText('Report preview: Tavrelin without a logo.').waitFor();
    expect((await storedSettings(page)).settings.organisationLogoDataUrl).toBeNull();
    await context.close();
  });

  it('does not offer clearing local data while a quick timer runs', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/quick-timer`);
    await page.getByRole('button', { name: 'Start Timer' }).click();
    await page.getByRole('link', { name: 'Settings' }).click();
    await page.getByText('End the active session before clearing Tavrelin data.').waitFor();
    expect(await page.getByRole('button', { name: 'Clear local data' }).count()).toBe(0);
    await context.close();
  });
});
