// Backups in a plain browser: the file downloads, restoring it brings every
// key of the backup set back byte for byte (keys the file lacks are
// removed), a storage failure midway keeps the earlier data, and a display
// window open during the restore reloads and writes nothing old back.

import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { BACKUP_KEYS } from '../stores/backup/backupFile';
import { seededContext } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();

const programme = (id: string, name: string) => ({ id, name, date: '', startTime: '', autoStart: false, autoStop: false, status: 'draft', createdAt: 1, updatedAt: 1, items: [] });

const SEED: Record<string, unknown> = {
  'tavrelin.activity.v1': [],
  'tavrelin.outputs.v1': [{ id: 'stage-display', name: 'Backed-up Stage', type: 'physical', monitorId: null, enabled: true, source: { kind: 'main' }, preset: 'standard', settings: {}, overrides: {} }],
  'tavrelin.programmes.v1': [programme('prg-backup-1', 'Sunday Service')],
  'tavrelin.reports.v1': [],
  'tavrelin.quiz.v1': { legacy: true },
  'tavrelin.settings.v1': { revision: 2, updatedAt: Date.now() - 60_000, settings: { defaultQuickTimerSeconds: 420 } },
  'tavrelin.templates.seeded.v1': 'true',
  'tavrelin.templates.v1': [],
  'tavrelin.theme.v1': 'dark',
  'tavrelin.timer-rooms.v1': { revision: 1, updatedAt: Date.now() - 60_000, rooms: [] },
  'tavrelin.quiz.signed-out.v2': { title: 'Family quiz' },
};

const readKeys = (page: Page, keys: readonly string[]) =>
  page.evaluate((list) => Object.fromEntries(list.map((key) => [key, localStorage.getItem(key)])), [...keys]);

const ALL_KEYS = [...BACKUP_KEYS, 'tavrelin.quiz.signed-out.v2', 'tavrelin.quiz-history.signed-out.v1'];

async function saveBackup(page: Page): Promise<{ name: string; text: string }> {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save backup' }).click()]);
  await page.getByText('Tavrelin-backup.json downloaded.').waitFor();
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
}

async function chooseBackup(page: Page, text: string): Promise<void> {
  await page.getByLabel('Choose Tavrelin backup').setInputFiles({ name: 'Tavrelin-backup.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.getByRole('alertdialog', { name: 'Restore this Tavrelin backup?' }).waitFor();
}

/** What happens later: other data, a key of the set removed, one added. */
const changeEverything = (page: Page) =>
  page.evaluate(() => {
    localStorage.setItem('tavrelin.programmes.v1', JSON.stringify([{ id: 'prg-later', name: 'Later Event', items: [] }]));
    localStorage.removeItem('tavrelin.theme.v1');
    localStorage.setItem('tavrelin.quiz-history.signed-out.v1', '[{"title":"later"}]');
  });

describe('backups in a browser', () => {
  it('save then restore brings back every key byte for byte, with a display window open', async () => {
    const context = await seededContext(served.browser, SEED, { width: 1280, height: 900 });
    const main = await context.newPage();
    // Every store has loaded (and stored its records in their current form) before the backup.
    await main.goto(`${served.origin}/outputs`);
    await main.getByText('Backed-up Stage').first().waitFor();
    await main.goto(`${served.origin}/settings`);
    await main.getByRole('heading', { name: 'Backup and restore' }).waitFor();
    const before = await readKeys(main, ALL_KEYS);
    const { name, text } = await saveBackup(main);
    expect(name).toBe('Tavrelin-backup.json');
    const file = JSON.parse(text) as { data: Record<string, string> };
    expect(Object.keys(file.data)).toEqual([...BACKUP_KEYS, 'tavrelin.quiz.signed-out.v2'].filter((key) => before[key] !== null));

    await changeEverything(main);
    const display = await context.newPage();
    await display.setViewportSize({ width: 640, height: 360 });
    await display.goto(`${served.origin}/display?output=stage-display`);
    await display.getByTestId('stage-digits').waitFor();
    await display.evaluate(() => ((window as unknown as { beforeRestore: boolean }).beforeRestore = true));

    await chooseBackup(main, text);
    await main.screenshot({ path: `${SCREENSHOT_DIR}/backup-confirm.png` });
    await main.getByRole('button', { name: 'Replace and restore' }).click();
    await main.waitForURL(`${served.origin}/`);
    await display.waitForFunction(() => (window as unknown as { beforeRestore?: boolean }).beforeRestore !== true, undefined, { timeout: 5000 });
    await display.getByTestId('stage-digits').waitFor();
    // Longer than a display takes to send back the state it held.
    await main.waitForTimeout(3500);

    const after = await readKeys(main, ALL_KEYS);
    expect(after).toEqual({ ...before, 'tavrelin.quiz-history.signed-out.v1': null });
    expect(await readKeys(display, ALL_KEYS)).toEqual(after);
    await main.goto(`${served.origin}/programmes`);
    await main.getByRole('radio', { name: 'Drafts' }).click();
    await main.getByText('Sunday Service').waitFor();
    await context.close();
  });

  it('a storage failure in the middle of a restore puts every earlier value back', async () => {
    const context = await seededContext(served.browser, SEED, { width: 1280, height: 900 });
    const main = await context.newPage();
    await main.goto(`${served.origin}/settings`);
    const { text } = await saveBackup(main);
    await changeEverything(main);
    const before = await readKeys(main, ALL_KEYS);
    await chooseBackup(main, text);
    // The storage fills up at the sixth key of the set.
    await main.evaluate(() => {
      const real = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === 'tavrelin.settings.v1' && value.includes('420')) throw new DOMException('full', 'QuotaExceededError');
        return real.call(this, key, value);
      };
    });
    await main.getByRole('button', { name: 'Replace and restore' }).click();
    await main.getByText('Tavrelin could not restore the backup. Your existing data was kept.').waitFor();
    expect(new URL(main.url()).pathname).toBe('/settings');
    expect(await readKeys(main, ALL_KEYS)).toEqual(before);
    await context.close();
  });

  it('refuses a damaged file with its reason and lets the same file be picked again', async () => {
    const context = await seededContext(served.browser, SEED, { width: 1280, height: 900 });
    const main = await context.newPage();
    await main.goto(`${served.origin}/settings`);
    const damaged = JSON.stringify({ product: 'Tavrelin', schemaVersion: 1, appVersion: '1', exportedAt: 'x', data: { 'tavrelin.settings.v1': 'dark' } });
    for (let attempt = 0; attempt < 2; attempt += 1) {
      await main.getByLabel('Choose Tavrelin backup').setInputFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(damaged) });
      await main.getByText('This backup contains damaged data and was not imported.').waitFor();
      expect(await main.getByLabel('Choose Tavrelin backup').inputValue()).toBe('');
    }
    await context.close();
  });
});
