// Running a programme live in the browser: launch from the pre-live check,
// start, next, a jump with its confirmation, an allocation change, a reload
// in the middle, and the end with items not run. A display tab follows every
// step, and the finished run leaves one report.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { outputsState, seedStorage } from './displaySeed';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';
import { defaultSettings } from '../stores/outputsModel';

const suite = browserSuite();

const PROGRAMME_ID = 'prg-e2e-live';
const TITLES = ['Welcome', 'Worship', 'Notices', 'Reading', 'Talk', 'Response', 'Blessing'];

function programme() {
  const now = Date.now();
  return {
    id: PROGRAMME_ID,
    name: 'Sunday Gathering',
    date: '',
    startTime: '',
    autoStart: false,
    autoStop: false,
    status: 'ready',
    createdAt: now,
    updatedAt: now,
    items: TITLES.map((title, order) => ({
      id: `itm-${order}`,
      programmeId: PROGRAMME_ID,
      order,
      title,
      durationSeconds: 300,
      notes: order === 0 ? 'Lights down before the band.' : '',
      pacePolicy: 'flexible',
    })),
  };
}

const stored = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.livesession.v1') ?? 'null'));
const statuses = async (page: Page) => ((await stored(page)).items as { status: string }[]).map((i) => i.status);
const clockSeconds = async (page: Page) => {
  const text = (await page.getByTestId('countdown').innerText()).trim();
  const sign = text.startsWith('-') ? -1 : 1;
  return sign * text.replace('-', '').split(':').map(Number).reduce((acc, n) => acc * 60 + n, 0);
};

describe('live programme', () => {
  it('runs a programme from launch to its report while a display tab follows', async () => {
    const { context, pages } = await openPages(suite.browser, 2);
    await seedStorage(context, {
      'tavrelin.programmes.v1': [programme()],
      'tavrelin.outputs.live.v1': outputsState([{ id: 'stage-display', settings: { ...defaultSettings(), showProgrammeInfo: true } }]),
    });
    const [console_, display] = pages;
    await console_.goto(`${suite.origin}/programmes/${PROGRAMME_ID}/start`);
    await display.goto(`${suite.origin}/display`);

    await console_.getByText('Pre-live check.').waitFor();
    await console_.getByRole('button', { name: 'Launch Programme' }).click();
    await console_.waitForURL(`${suite.origin}/programmes/${PROGRAMME_ID}/live`);
    await console_.getByTestId('live-badge').getByText('Ready').waitFor();
    expect(await console_.getByTestId('variance').innerText()).toBe('READY TO START');
    expect(await console_.getByTestId('item-position').innerText()).toBe('Item 0 of 7');

    await console_.getByRole('button', { name: 'Start first item' }).click();
    await console_.getByTestId('live-badge').getByText('Live').waitFor();
    expect(await console_.getByTestId('current-title').innerText()).toBe('Welcome');
    await console_.getByText('Lights down before the band.').waitFor();
    await display.getByText('Welcome').waitFor();
    await display.getByText('Worship').waitFor(); // next item in the header

    await console_.getByRole('button', { name: 'Next item' }).click();
    await expect.poll(() => console_.getByTestId('current-title').innerText()).toBe('Worship');
    await display.getByText('Notices').waitFor();

    // Jump from item 2 to item 5: a question first, then items 3 and 4 are skipped.
    await console_.getByTestId('live-items').getByRole('button', { name: /Talk/ }).click();
    const question = console_.getByRole('alertdialog');
    await question.getByText('Move live timer to Talk?').waitFor();
    await question.getByText('Items passed over will be recorded as skipped.').waitFor();
    await question.getByRole('button', { name: 'Move' }).click();
    await expect.poll(() => statuses(console_)).toEqual(['completed', 'completed', 'skipped', 'skipped', 'current', 'upcoming', 'upcoming']);
    await display.getByText('Response').waitFor();

    await console_.getByRole('button', { name: '+5 min' }).click();
    await console_.getByText('Planned 05:00 · Allocated 10:00').waitFor();
    expect(await clockSeconds(console_)).toBeGreaterThan(590);
    await console_.screenshot({ path: `${SCREENSHOT_DIR}/live-console.png`, fullPage: true });

    // A reload keeps the programme live and the countdown where it was.
    const runBefore = (await stored(console_)).items[4].timerRunId;
    await console_.reload();
    await expect.poll(() => console_.getByTestId('current-title').innerText()).toBe('Talk');
    expect(await clockSeconds(console_)).toBeGreaterThan(580);
    expect((await stored(console_)).items[4].timerRunId).toBe(runBefore);

    // Back to an earlier item, then end with the last two upcoming.
    await console_.getByRole('button', { name: 'Previous' }).click();
    await expect.poll(() => console_.getByTestId('current-title').innerText()).toBe('Reading');
    await console_.getByRole('button', { name: 'End programme' }).first().click();
    const ending = console_.getByRole('alertdialog');
    await ending.getByText('End programme?').waitFor();
    await ending
      .getByText('Sunday Gathering is still live. 2 programme items have not been run. Ending now will stop the live timer and mark the remaining items as Not Run.')
      .waitFor();
    await ending.getByRole('button', { name: 'End Programme' }).click();
    await console_.waitForURL(`${suite.origin}/programmes`);

    const session = await stored(console_);
    expect(session.status).toBe('completed');
    expect(session.items.map((i: { status: string }) => i.status)).toEqual(['completed', 'completed', 'skipped', 'completed', 'completed', 'not-run', 'not-run']);
    const reports = await console_.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.reports.v1') ?? '[]'));
    expect(reports.map((r: { id: string }) => r.id)).toEqual([session.id]);
    const programmes = await console_.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.programmes.v1') ?? '[]'));
    expect(programmes[0].status).toBe('completed');
    await expect.poll(() => display.getByText('Response').count()).toBe(0);
    // The stage clears to its standby look; the Programmes page links to the report.
    await expect.poll(() => display.getByTestId('stage-canvas').getAttribute('data-stage-scene')).toBe('standby');
    expect(await display.getByTestId('stage-digits').count()).toBe(0);
    expect(await console_.getByTestId('programme-ended').innerText()).toContain('Sunday Gathering has ended. Its report was written to Reports.');
    await console_.getByRole('link', { name: 'View report' }).click();
    await console_.waitForURL(`${suite.origin}/reports#report-${session.id}`);
    await console_.locator(`[data-report-id="${session.id}"][aria-current="true"]`).getByRole('button', { name: 'Hide details' }).waitFor();
    await context.close();
  });

  it('ending before any item starts says all items have not been run', async () => {
    const { context, pages } = await openPages(suite.browser);
    await seedStorage(context, { 'tavrelin.programmes.v1': [{ ...programme(), items: programme().items.slice(0, 3) }] });
    const [page] = pages;
    await page.goto(`${suite.origin}/programmes/${PROGRAMME_ID}/start`);
    await page.getByRole('button', { name: 'Launch Programme' }).click();
    await page.waitForURL(`${suite.origin}/programmes/${PROGRAMME_ID}/live`);
    await page.getByRole('button', { name: 'End programme', exact: true }).click();
    const ending = page.getByRole('alertdialog');
    await ending
      .getByText('Sunday Gathering is still live. 3 programme items have not been run. Ending now will stop the live timer and mark the remaining items as Not Run.')
      .waitFor();
    await ending.getByRole('button', { name: 'End Programme', exact: true }).click();
    await page.waitForURL(`${suite.origin}/programmes`);
    expect(await statuses(page)).toEqual(['not-run', 'not-run', 'not-run']);
    await context.close();
  });

  it('a late programme offers recovery; the banner and the Quick Timer lead back to the console', async () => {
    const { context, pages } = await openPages(suite.browser);
    const [page] = pages;
    await page.goto(`${suite.origin}/`);
    // Scheduled twenty minutes ago: starting now runs twenty minutes late.
    await page.evaluate((seed) => {
      const at = new Date(Date.now() - 20 * 60_000);
      const pad = (n: number) => String(n).padStart(2, '0');
      const date = `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
      const startTime = `${pad(at.getHours())}:${pad(at.getMinutes())}`;
      const policies = ['protected', 'flexible', 'optional'];
      const durations = [300, 1200, 600];
      const items = seed.items.slice(0, 3).map((item, i) => ({ ...item, durationSeconds: durations[i], pacePolicy: policies[i] }));
      localStorage.setItem('tavrelin.programmes.v1', JSON.stringify([{ ...seed, date, startTime, items }]));
    }, programme());
    await page.goto(`${suite.origin}/programmes/${PROGRAMME_ID}/start`);
    await page.getByRole('button', { name: 'Launch Programme' }).click();
    await page.getByRole('button', { name: 'Start first item' }).click();

    const warning = page.getByRole('alert').filter({ hasText: 'Programme may finish late' });
    await warning.waitFor();
    expect(await page.getByTestId('variance').getAttribute('data-tone')).toBe('behind');
    await page.getByText('Proposed recovery: 15:00 from upcoming items.').waitFor();
    await warning.getByRole('button', { name: 'Review suggestion' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Help me finish on time').waitFor();
    expect(Number(await dialog.getByLabel('Recover a specific amount').inputValue())).toBeGreaterThanOrEqual(20);
    await dialog.getByText('cannot be recovered without touching protected time.').waitFor();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/live-recovery.png` });
    await dialog.getByRole('button', { name: 'Approve and apply' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    const session = await stored(page);
    expect(session.items.map((i: { adjustedDuration: number; status: string }) => [i.adjustedDuration, i.status])).toEqual([
      [300, 'current'],
      [900, 'upcoming'],
      [0, 'skipped'],
    ]);
    const activity = await page.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.activity.v1') ?? '[]'));
    expect(activity.at(-1)).toMatchObject({ action: 'Zazuz Idev plan approved', detail: '2 upcoming items were adjusted to recover 15 minutes.' });

    await page.goto(`${suite.origin}/quick-timer`);
    await page.getByTestId('programme-live').getByText('Sunday Gathering is currently running.').waitFor();
    await page.goto(`${suite.origin}/`);
    const banner = page.getByTestId('unfinished-session');
    await banner.getByText('Current item: Welcome').waitFor();
    await banner.getByRole('button', { name: 'Resume session' }).click();
    await page.waitForURL(`${suite.origin}/programmes/${PROGRAMME_ID}/live`);
    await page.goto(`${suite.origin}/settings`);
    await page.getByTestId('unfinished-session').getByRole('button', { name: 'End session' }).click();
    await expect.poll(async () => (await stored(page)).status).toBe('completed');
    expect(await page.getByTestId('unfinished-session').count()).toBe(0);
    await context.close();
  });
});
