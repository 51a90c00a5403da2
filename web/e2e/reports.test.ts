import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { serviceReport } from '../reports/reportFixtures';
import type { ServiceReport } from '../stores/live/liveModel';
import { bridgeCalls, installFakeBridge, type FakeAnswer } from './fakeBridge';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();
const DAY = 86_400_000;
const now = Date.now();

// Newest first on screen: late evening (3 days ago), early morning (10 days
// ago), an incomplete run (20 days ago) and one outside 30 days.
const SEEDED: ServiceReport[] = [
  serviceReport({
    name: 'Morning =SUM(A1)',
    start: now - 10 * DAY,
    items: [
      { title: 'Welcome', planned: 300, actual: 240 },
      { title: 'Sermon', planned: 1800, actual: 1500 },
    ],
  }),
  serviceReport({
    name: 'Evening worship',
    start: now - 3 * DAY,
    scheduledStart: now - 3 * DAY - 10 * 60_000,
    items: [
      { title: 'Songs', planned: 900, allocated: 600, actual: 960 },
      { title: 'Talk', planned: 1200, actual: 1200 },
    ],
  }),
  serviceReport({
    name: 'Youth night',
    start: now - 20 * DAY,
    items: [
      { title: 'Games', planned: 600, actual: 600 },
      { title: 'Break', planned: 300, actual: null, status: 'skipped' },
      { title: 'Closing', planned: 300, actual: null, status: 'not-run' },
    ],
  }),
  serviceReport({ name: 'Last quarter', start: now - 80 * DAY, items: [{ title: 'Old', planned: 60, actual: 60 }] }),
];

async function openReports(seed: ServiceReport[], bridge?: Record<string, FakeAnswer>) {
  const { context, pages } = await openPages(suite.browser);
  const [page] = pages;
  await context.addInitScript((json) => {
    if (localStorage.getItem('tavrelin.reports.v1') === null) localStorage.setItem('tavrelin.reports.v1', json);
  }, JSON.stringify(seed));
  if (bridge) await installFakeBridge(page, bridge);
  await page.goto(`${suite.origin}/reports`);
  await page.getByRole('heading', { name: 'Reports', level: 1 }).waitFor();
  return { context, page };
}

const figure = (page: Page, label: string) =>
  page.getByRole('region', { name: 'Figures for the period' }).locator('div', { has: page.getByText(label, { exact: true }) }).last();

const eventNames = (page: Page) =>
  page.getByRole('list', { name: 'Completed events' }).locator(':scope > li p.font-semibold:first-child').allTextContents();

async function download(page: Page, click: () => Promise<void>) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: readFileSync(path) };
}

describe('reports screen', () => {
  it('shows the figures and events of the period, newest first, with details', async () => {
    const { context, page } = await openReports(SEEDED);
    expect(await page.title()).toBe('Reports — Tavrelin');
    expect(await eventNames(page)).toEqual(['Evening worship', 'Morning =SUM(A1)', 'Youth night']);
    await figure(page, 'Events').getByText('3', { exact: true }).waitFor();
    await figure(page, 'Events').getByText('33% finished on time').waitFor();
    await figure(page, 'Time recovered').getByText('5m', { exact: true }).waitFor();
    await figure(page, 'Items over time').getByText('1 skipped').waitFor();

    const evening = page.locator('li', { hasText: 'Evening worship' });
    await evening.getByText('11m late').waitFor();
    await page.locator('li', { hasText: 'Morning =SUM(A1)' }).getByText('\u22126m early').waitFor();
    await page.locator('li', { hasText: 'Youth night' }).getByText('67% completed').waitFor();

    await evening.getByRole('button', { name: 'Show details' }).click();
    await evening.getByText('Planned: 35m').waitFor();
    await evening.getByText('2 items').waitFor();
    const songs = evening.getByRole('row', { name: /Songs/ });
    expect(await songs.locator('td').allTextContents()).toEqual(['Songs', 'completed', '15m', '16m', '+1m']);
    expect(await evening.getByRole('row', { name: /Talk/ }).locator('td').last().textContent()).toBe('On time');
    await page.screenshot({ path: join(SCREENSHOT_DIR, 'reports-screen.png'), fullPage: true });

    await page.getByRole('radio', { name: 'Last 7 days' }).click();
    expect(await eventNames(page)).toEqual(['Evening worship']);
    await page.getByRole('radio', { name: 'All time' }).click();
    expect(await eventNames(page)).toHaveLength(4);
    await context.close();
  });

  it('shows the empty state and disables both downloads without reports', async () => {
    const { context, page } = await openReports([]);
    await page.getByText('No completed event reports yet').waitFor();
    await page.getByText('Complete a programme to see its report.').waitFor();
    expect(await page.getByRole('button', { name: 'Download PDF' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Download CSV' }).isDisabled()).toBe(true);
    await figure(page, 'Average finish').getByText('—', { exact: true }).waitFor();
    await context.close();
  });

  it('downloads the CSV and both PDFs in a plain browser', async () => {
    const { context, page } = await openReports(SEEDED);
    const csv = await download(page, () => page.getByRole('button', { name: 'Download CSV' }).click());
    expect(csv.name).toBe('Tavrelin-event-report.csv');
    const lines = csv.bytes.toString('utf8').split('\r\n');
    expect(lines).toHaveLength(1 + 7);
    expect(lines[1]).toContain('"Evening worship","Songs","completed","900","600","960","60"');
    expect(lines[3]).toContain('"Morning =SUM(A1)","Welcome","completed","300","300","240","-60"');
    await page.getByText('Event report downloaded.').waitFor();

    const single = await download(page, () => page.getByRole('button', { name: 'PDF for Youth night' }).click());
    expect(single.name).toBe('Tavrelin-event-report.pdf');
    expect(single.bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
    expect(single.bytes.subarray(-5).toString('latin1')).toBe('%%EOF');
    await page.getByText('PDF report downloaded.').waitFor();

    await page.getByRole('button', { name: 'Download PDF' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Review before downloading').waitFor();
    await dialog.getByText('Last 30 days').waitFor();
    expect(await dialog.locator('dd').allTextContents()).toEqual(['Last 30 days', '3', 'Executive PDF']);
    const summary = await download(page, () => dialog.getByRole('button', { name: 'Continue to Save As' }).click());
    expect(summary.name).toBe('Tavrelin-event-summary.pdf');
    expect(summary.bytes.subarray(-5).toString('latin1')).toBe('%%EOF');
    await dialog.waitFor({ state: 'detached' });
    await context.close();
  });

  it('checks the custom period before the PDF', async () => {
    const { context, page } = await openReports(SEEDED);
    await page.getByRole('radio', { name: 'Custom dates' }).click();
    await page.getByText('Both dates are required before a custom report can be downloaded.').waitFor();
    await page.getByRole('button', { name: 'Download PDF' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Choose both custom dates').waitFor();
    await dialog.getByText('Select both a start date and an end date for this report.').waitFor();
    const proceed = dialog.getByRole('button', { name: 'Continue to Save As' });
    expect(await proceed.isDisabled()).toBe(true);
    await dialog.getByRole('button', { name: 'Cancel' }).click();

    // A complete custom period keeps the events of those local days.
    const day = (offset: number) => new Date(now - offset * DAY).toLocaleDateString('en-CA', { timeZone: 'Europe/London' });
    await page.getByLabel('From').fill(day(12));
    await page.getByLabel('To').fill(day(2));
    expect(await eventNames(page)).toEqual(['Evening worship', 'Morning =SUM(A1)']);
    await page.getByRole('button', { name: 'Download PDF' }).click();
    expect(await dialog.locator('dd').nth(1).textContent()).toBe('2');
    expect(await proceed.isDisabled()).toBe(false);
    await context.close();
  });
});

describe('reports screen in the desktop host', () => {
  it('saves the CSV to Downloads and the PDF through Save As', async () => {
    const { context, page } = await openReports(SEEDED, {
      save_service_report: { value: '/home/op/Downloads/Tavrelin-service-report (2).csv' },
      save_service_report_pdf: { value: null },
    });
    await page.getByRole('button', { name: 'Download CSV' }).click();
    await page.getByText('Saved in Downloads: Tavrelin-service-report (2).csv').waitFor();
    await page.getByRole('button', { name: 'PDF for Evening worship' }).click();
    await page.getByText('PDF save cancelled.').waitFor();
    const calls = await bridgeCalls(page);
    const csvCall = calls.find((call) => call.name === 'save_service_report');
    expect((csvCall?.args as { content: string }).content.startsWith('"Event date","Programme","Item","Status"')).toBe(true);
    const pdfCall = calls.find((call) => call.name === 'save_service_report_pdf')?.args as { bytes: number[]; singleService: boolean };
    expect(pdfCall.singleService).toBe(true);
    expect(Buffer.from(pdfCall.bytes.slice(0, 5)).toString('latin1')).toBe('%PDF-');
    expect(Buffer.from(pdfCall.bytes.slice(-5)).toString('latin1')).toBe('%%EOF');
    await context.close();
  });

  it('shows the fixed sentences when the host refuses', async () => {
    const { context, page } = await openReports(SEEDED, {
      save_service_report: { reject: 'Tavrelin could not save the service report.' },
      save_service_report_pdf: { reject: 'Tavrelin could not save the PDF report.' },
    });
    await page.getByRole('button', { name: 'Download CSV' }).click();
    await page.getByText('Tavrelin could not download the report. Please try again.').waitFor();
    await page.getByRole('button', { name: 'Download PDF' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue to Save As' }).click();
    await page.getByText('Tavrelin could not download the PDF report. Please try again.').waitFor();
    const pdfCall = (await bridgeCalls(page)).find((call) => call.name === 'save_service_report_pdf')?.args as { singleService: boolean };
    expect(pdfCall.singleService).toBe(false);
    await context.close();
  });
});
