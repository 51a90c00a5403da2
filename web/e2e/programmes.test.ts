// Programmes in a browser: build a running order from blank, reorder it by
// drag and drop and by keyboard, find it unchanged after a reload and in a
// second window; import documents; save a template and use it.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { makeDocx, makeImageOnlyPdf, makePdf, makeXlsx } from '../import/programme/documentFixtures';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();

const titles = (page: Page) => page.getByTestId('item-title').evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).value));

async function addItem(page: Page, title: string, duration: string) {
  await page.getByTestId('add-title').fill(title);
  await page.getByTestId('add-duration').fill(duration);
  await page.getByTestId('add-duration').press('Enter');
  await page.getByTestId('item-title').nth((await page.getByTestId('item-row').count()) - 1).waitFor();
}

async function newBlankProgramme(page: Page) {
  await page.goto(`${served.origin}/programmes`);
  await page.getByTestId('new-programme').click();
  await page.getByRole('button', { name: /Start Blank/ }).click();
  await page.getByTestId('programme-name-field').waitFor();
}

describe('programme builder', () => {
  it('builds a programme from blank, reorders it, and keeps it across reload and windows', async () => {
    const { context, pages } = await openPages(served.browser, 2, { width: 1360, height: 1000 });
    const [page, other] = pages;
    await newBlankProgramme(page);
    expect(await page.getByTestId('programme-name-field').inputValue()).toBe('Untitled Programme');
    await page.getByText('This draft stays on this device.').count();

    await addItem(page, 'Welcome', '5');
    await addItem(page, 'Worship', '20');
    await addItem(page, 'Sermon', '30:00');
    await addItem(page, 'Blessing', '');
    expect(await titles(page)).toEqual(['Welcome', 'Worship', 'Sermon', 'Blessing']);
    expect(await page.getByTestId('summary-total').innerText()).toBe('1h');
    expect(await page.getByTestId('add-title').evaluate((el) => el === document.activeElement)).toBe(true);

    // Drag the last item onto the first row.
    await page.getByTestId('drag-handle').nth(3).dragTo(page.getByTestId('item-row').nth(0));
    expect(await titles(page)).toEqual(['Blessing', 'Welcome', 'Worship', 'Sermon']);
    // Keyboard: Alt+Down on the first handle, then the Move up button on the last row.
    await page.getByTestId('drag-handle').nth(0).focus();
    await page.keyboard.press('Alt+ArrowDown');
    expect(await titles(page)).toEqual(['Welcome', 'Blessing', 'Worship', 'Sermon']);
    await page.getByTestId('item-row').nth(3).getByRole('button', { name: 'Move up' }).click();
    expect(await titles(page)).toEqual(['Welcome', 'Blessing', 'Sermon', 'Worship']);

    // Duration field: an unreadable entry puts the old value back; Escape abandons.
    const duration = page.getByTestId('item-duration').nth(0);
    await duration.fill('1::30');
    await duration.press('Enter');
    expect(await duration.inputValue()).toBe('05:00');
    await duration.fill('7');
    await duration.press('Escape');
    expect(await duration.inputValue()).toBe('05:00');
    await duration.fill('1:30:00');
    await duration.press('Tab');
    expect(await page.getByTestId('summary-total').innerText()).toBe('2h 25m');

    // Header form: unsaved until saved; a late start finishes the next day.
    await page.getByTestId('programme-name-field').fill('  Gala Night  ');
    await page.getByTestId('programme-date').fill('2099-12-31');
    await page.getByTestId('programme-start').fill('23:30');
    expect(await page.getByTestId('save-state').innerText()).toBe('Unsaved changes');
    expect(await page.getByTestId('summary-finish').innerText()).toMatch(/^01:55\s*Next day · Friday,? 1 January 2100$/);
    await page.getByTestId('save-programme').click();
    expect(await page.getByTestId('save-state').innerText()).toBe('Saved');
    expect(await page.getByTestId('programme-name-field').inputValue()).toBe('Gala Night');
    await page.screenshot({ path: `${SCREENSHOT_DIR}/programme-builder.png`, fullPage: true });

    // The second window follows through storage events.
    await other.goto(`${served.origin}/programmes`);
    await other.getByRole('radio', { name: 'Drafts' }).click();
    await other.getByText('Gala Night').waitFor();
    await page.getByTestId('item-title').nth(1).fill('Closing blessing');
    await other.getByRole('link', { name: 'Open Gala Night' }).click();
    await other.waitForFunction(() => [...document.querySelectorAll<HTMLInputElement>('[data-testid="item-title"]')].map((i) => i.value).join('|') === 'Welcome|Closing blessing|Sermon|Worship');

    await page.reload();
    await page.getByTestId('item-row').nth(3).waitFor();
    expect(await titles(page)).toEqual(['Welcome', 'Closing blessing', 'Sermon', 'Worship']);
    expect(await page.getByTestId('programme-start').inputValue()).toBe('23:30');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.programmes.v1') ?? '[]'));
    expect(stored[0].items.map((i: { order: number }) => i.order)).toEqual([0, 1, 2, 3]);
    await context.close();
  }, 120_000);

  it('a past start time shows the standing warning and blocks Mark as Ready', async () => {
    const { context, pages } = await openPages(served.browser);
    const [page] = pages;
    await newBlankProgramme(page);
    await page.getByTestId('programme-date').fill('2020-01-01');
    await page.getByText('Start time must be in the future. Please choose a later date or time.').waitFor();
    expect(await page.getByTestId('toggle-ready').isDisabled()).toBe(true);
    await page.getByTestId('save-programme').click();
    expect(await page.getByTestId('save-state').innerText()).toBe('Unsaved changes');
    expect(await page.getByTestId('launch-programme').isDisabled()).toBe(true);
    await context.close();
  });

  it('a programme whose start has come is renamed, saved and launched; only a changed start is checked', async () => {
    const { context, pages } = await openPages(served.browser, 1, { width: 1366, height: 768 });
    const [page] = pages;
    await page.goto(`${served.origin}/programmes`);
    // Ready, starting five minutes ago in the page's own time zone.
    await page.evaluate(() => {
      const at = new Date(Date.now() - 5 * 60_000);
      const pad = (n: number) => String(n).padStart(2, '0');
      const programme = {
        id: 'prg-late', name: 'Late Service', date: `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`,
        startTime: `${pad(at.getHours())}:${pad(at.getMinutes())}`, autoStart: false, autoStop: false, status: 'ready', createdAt: 1, updatedAt: 1,
        items: [{ id: 'itm-late-0', programmeId: 'prg-late', order: 0, title: 'Welcome', durationSeconds: 60, notes: '', pacePolicy: 'flexible' }],
      };
      localStorage.setItem('tavrelin.programmes.v1', JSON.stringify([programme]));
    });
    await page.reload();
    // The ready programme offers its pre-live check in the list.
    await page.getByRole('link', { name: 'Pre-live check for Late Service' }).click();
    await page.getByText('Pre-live check.').waitFor();
    await page.getByRole('link', { name: 'Back to builder' }).click();

    await page.getByTestId('programme-name-field').fill('Late Service (rehearsal)');
    expect(await page.getByText('Start time must be in the future.', { exact: false }).count()).toBe(0);
    await page.getByTestId('save-programme').click();
    expect(await page.getByTestId('save-state').innerText()).toBe('Saved');

    // Moving the start to the day before is refused; putting it back is not a change.
    const date = page.getByTestId('programme-date');
    const stored = await date.inputValue();
    const dayBefore = await page.evaluate((d) => {
      const at = new Date(`${d}T12:00:00`);
      at.setDate(at.getDate() - 1);
      return at.toISOString().slice(0, 10);
    }, stored);
    await date.fill(dayBefore);
    await page.getByText('Start time must be in the future. Please choose a later date or time.').waitFor();
    await date.fill(stored);
    await page.getByText('Start time must be in the future.', { exact: false }).waitFor({ state: 'detached' });

    // Launch is the way to the console; once live, saving and relaunching are never refused.
    await page.getByTestId('launch-programme').click();
    await page.waitForURL(/\/programmes\/prg-late\/live$/);
    await page.getByRole('link', { name: 'Builder' }).click();
    await date.fill(dayBefore);
    expect(await page.getByText('Start time must be in the future.', { exact: false }).count()).toBe(0);
    await page.getByTestId('launch-programme').click();
    await page.waitForURL(/\/programmes\/prg-late\/live$/);
    await page.screenshot({ path: `${SCREENSHOT_DIR}/late-programme-relaunched.png` });
    await context.close();
  });

  it('deleting an item asks first', async () => {
    const { context, pages } = await openPages(served.browser);
    const [page] = pages;
    await newBlankProgramme(page);
    await addItem(page, 'Keep me', '5');
    await page.getByTestId('item-row').nth(0).getByRole('button', { name: 'Delete' }).click();
    await page.getByText('Delete "Keep me"?').waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect(await page.getByTestId('item-row').count()).toBe(1);
    await page.getByTestId('item-row').nth(0).getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('group', { name: 'Confirm' }).getByRole('button', { name: 'Delete' }).click();
    await page.getByText('No items yet. Add your first item below').waitFor();
    await context.close();
  });
});

describe('templates', () => {
  it('saves a programme as a template, asks again for a taken name, and uses it', async () => {
    const { context, pages } = await openPages(served.browser, 1, { width: 1360, height: 1000 });
    const [page] = pages;
    await newBlankProgramme(page);
    await page.getByTestId('programme-name-field').fill('Conference Session');
    await addItem(page, 'Doors', '10');
    await page.getByTestId('item-row').nth(0).getByLabel('Pace policy of item 1').selectOption('protected');
    await page.getByRole('button', { name: 'Save As Template' }).click();
    const field = page.getByTestId('template-name');
    expect(await field.inputValue()).toBe('Conference Session 2');
    await field.fill('live event');
    await page.getByRole('button', { name: 'Save Template' }).click();
    await page.getByText('A template named "live event" already exists.').waitFor();
    await page.getByText('Choose another name.').waitFor();
    await field.fill('Doors only');
    await field.press('Enter');
    await page.getByText('Saved "Doors only" to Templates.').waitFor();

    await page.goto(`${served.origin}/templates`);
    await page.getByRole('button', { name: 'Use Template Doors only' }).click();
    await page.getByTestId('programme-name-field').waitFor();
    expect(await page.getByTestId('programme-name-field').inputValue()).toBe('Doors only');
    expect(await titles(page)).toEqual(['Doors']);
    expect(await page.getByLabel('Pace policy of item 1').inputValue()).toBe('protected');

    // From the New Programme dialog the policy starts as flexible.
    await page.goto(`${served.origin}/`);
    await page.getByTestId('new-programme').click();
    await page.getByRole('button', { name: /Doors only/ }).click();
    await page.getByTestId('item-row').nth(0).waitFor();
    expect(await page.getByLabel('Pace policy of item 1').inputValue()).toBe('flexible');
    await context.close();
  });
});

describe('document import', () => {
  /** Chooses a file; a number is the size of a file of zeros made in the page (large files are slow to send). */
  async function importFile(page: Page, name: string, content: Uint8Array | number) {
    await page.goto(`${served.origin}/programmes`);
    await page.getByTestId('new-programme').click();
    if (typeof content === 'number') {
      await page.getByTestId('import-file').evaluate((input, [fileName, size]) => {
        const files = new DataTransfer();
        files.items.add(new File([new Uint8Array(size as number)], fileName as string));
        (input as HTMLInputElement).files = files.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      }, [name, content]);
      return;
    }
    await page.getByTestId('import-file').setInputFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(content) });
  }

  it('imports a Word document and shows the review message', async () => {
    const { context, pages } = await openPages(served.browser);
    const [page] = pages;
    await importFile(page, 'Sunday_Order.docx', await makeDocx(['Running order', '1. Welcome - 5', 'Sermon (30)', 'Announcements']));
    await page.getByTestId('import-review').waitFor({ timeout: 15_000 });
    expect(await page.getByTestId('import-review').innerText()).toBe('Programme imported as a draft.\n\nPlease review:\n• Set a duration for “Announcements”.');
    await page.getByRole('button', { name: 'OK' }).click();
    expect(await page.getByTestId('programme-name-field').inputValue()).toBe('Sunday Order');
    expect(await titles(page)).toEqual(['Welcome', 'Sermon', 'Announcements']);
    expect(await page.getByTestId('programme-date').inputValue()).toBe('');
    await context.close();
  }, 30_000);

  it('imports a workbook and a text PDF', async () => {
    const { context, pages } = await openPages(served.browser);
    const [page] = pages;
    await importFile(page, 'plan.xlsx', await makeXlsx([['Segment', 'Length'], ['=cmd|" /C calc"!A0', 10], ['<b>Bold</b>', 5]]));
    await page.getByTestId('item-row').nth(1).waitFor({ timeout: 15_000 });
    expect(await titles(page)).toEqual(['=cmd|" /C calc"!A0', '<b>Bold</b>']);
    expect(await page.locator('b').count()).toBe(0);

    await importFile(page, 'order.pdf', await makePdf([['Welcome - 5', 'Talk [1:30]']]));
    await page.getByTestId('item-row').nth(1).waitFor({ timeout: 15_000 });
    expect(await page.getByTestId('programme-name-field').inputValue()).toBe('order');
    expect(await titles(page)).toEqual(['Welcome', 'Talk']);
    await context.close();
  }, 40_000);

  it.each([
    ['a 16 MB file', 'big.pdf', async () => 16 * 1024 * 1024, 'Choose a file smaller than 15 MB.'],
    ['a PDF of images only', 'scan.pdf', makeImageOnlyPdf, 'This PDF contains no selectable text. Use the Word or Excel version instead.'],
    ['a corrupt zip named .docx', 'broken.docx', async () => new TextEncoder().encode('PK\u0003\u0004 broken'), 'This document could not be imported.'],
    ['a text file', 'notes.txt', async () => new TextEncoder().encode('Welcome - 5'), 'Choose a Word (.docx), Excel (.xlsx), or text-based PDF file.'],
  ])('refuses %s with a clear message and creates nothing', async (_label, name, make, message) => {
    const { context, pages } = await openPages(served.browser);
    const [page] = pages;
    await importFile(page, name, await make());
    await page.getByRole('alert').filter({ hasText: message }).waitFor({ timeout: 15_000 });
    expect(await page.getByRole('button', { name: /Upload Document/ }).isDisabled()).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.programmes.v1'))).toBeNull();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/import-refused-${name}.png` });
    await context.close();
  }, 60_000);
});
