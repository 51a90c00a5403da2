// The output manager in a browser: changes made there reach an open display
// tab at once; the repair notice; what the browser fallback offers.

import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { digitsFontSize } from '../canvases/stageLayout';
import { defaultOutput } from '../stores/outputsModel';
import { runningTimer, seededContext } from './displaySeed';
import { browserSuite } from './suite';
import { SCREENSHOT_DIR } from './harness';

const served = browserSuite();

const freshContext = (values: Record<string, unknown> = {}): Promise<BrowserContext> => seededContext(served.browser, values);

const scene = (page: Page) => page.getByTestId('stage-canvas').getAttribute('data-stage-scene');

describe('output manager', () => {
  it('a change in the main window reaches a display tab at once', async () => {
    const context = await freshContext({ 'tavrelin.timer.v1': runningTimer(600) });
    const main = await context.newPage();
    await main.goto(`${served.origin}/outputs`);
    const display = await context.newPage();
    await display.setViewportSize({ width: 960, height: 540 });
    await display.goto(`${served.origin}/display`);
    await display.getByTestId('stage-digits').waitFor();

    const card = main.getByRole('group', { name: 'Output Stage Display' });
    await card.getByRole('button', { name: 'Blackout', exact: true }).click();
    await display.waitForFunction(() => document.querySelector('[data-stage-scene]')?.getAttribute('data-stage-scene') === 'black', null, { timeout: 2000 });
    expect(await card.getByTestId('output-status').innerText()).toBe('Blackout');
    await card.getByRole('button', { name: 'Blackout on' }).click();
    await display.getByTestId('stage-digits').waitFor({ timeout: 2000 });
    expect(await card.getByTestId('output-status').innerText()).toBe('Live');

    await card.getByRole('button', { name: 'Identify' }).click();
    await display.getByTestId('identify-number').waitFor({ timeout: 2000 });
    expect(await display.getByTestId('identify-label').innerText()).toBe('STAGE DISPLAY');

    await card.getByRole('button', { name: 'Appearance & branding' }).click();
    const dialog = main.getByRole('dialog', { name: 'Stage Display — Output Settings' });
    await dialog.getByRole('button', { name: /Large Stage/ }).click();
    await display.waitForFunction(() => !document.querySelector('[data-testid="identify-number"]'), null, { timeout: 8000 });
    const expected = digitsFontSize({ width: 960, height: 540 }, 'xlarge', 1);
    await display.waitForFunction(
      (px) => Math.abs(parseFloat(getComputedStyle(document.querySelector('[data-testid="stage-digits"]')!).fontSize) - px) < 1,
      expected,
      { timeout: 2000 },
    );
    await dialog.getByRole('radio', { name: 'Light' }).click();
    await main.screenshot({ path: `${SCREENSHOT_DIR}/outputs-settings-dialog.png` });
    await dialog.getByRole('button', { name: 'Done' }).click();
    expect(await card.getByRole('combobox', { name: 'Display theme' }).inputValue()).toBe('light');
    expect(await scene(display)).toBe('timer');
    await main.screenshot({ path: `${SCREENSHOT_DIR}/outputs-manager.png`, fullPage: true });
    await context.close();
  });

  it('shows the repair notice for duplicate assignments until dismissed', async () => {
    const saved = [
      { ...defaultOutput(), monitorId: 'monitor-1920-0' },
      { ...defaultOutput('output-b'), name: 'Foyer', monitorId: 'monitor-1920-0' },
    ];
    const context = await freshContext({ 'tavrelin.outputs.v1': saved });
    const page = await context.newPage();
    await page.goto(`${served.origin}/outputs`);
    const notice = page.getByText('Tavrelin recovered 1 duplicate display assignment. The extra card was kept, turned off and unassigned so no settings were lost.');
    await notice.waitFor();
    const foyer = page.getByRole('group', { name: 'Output Foyer' });
    expect(await foyer.getByTestId('output-status').innerText()).toBe('Off');
    expect(await foyer.getByText('This saved output is unassigned.', { exact: false }).isVisible()).toBe(true);
    await page.getByRole('button', { name: 'Dismiss' }).click();
    expect(await notice.count()).toBe(0);
    await foyer.getByRole('button', { name: 'Remove output' }).click();
    expect(await page.getByTestId('output-card').count()).toBe(1);
    await context.close();
  });

  it('in a browser: no monitors, so opening is disabled and the add dialog says so', async () => {
    const context = await freshContext();
    const page = await context.newPage();
    await page.goto(`${served.origin}/outputs`);
    const card = page.getByRole('group', { name: 'Output Stage Display' });
    expect(await card.getByRole('button', { name: 'Open display' }).isDisabled()).toBe(true);
    expect(await card.getByTestId('output-monitor').innerText()).toBe('No display assigned');
    await page.getByRole('button', { name: 'Add output' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add Output' });
    await dialog.getByText('No physical displays detected.').waitFor();
    expect(await dialog.getByText('0 available').isVisible()).toBe(true);
    // Network displays come from the Collaboration screen's links.
    const link = dialog.getByRole('link', { name: 'Get audience display link' });
    expect(await link.getAttribute('href')).toBe('/collaboration#quiz-coordinator-links');
    await page.screenshot({ path: `${SCREENSHOT_DIR}/outputs-add-dialog.png` });
    await context.close();
  });
});

describe('stage display from the quick timer console', () => {
  it('opens the named display tab with the timer in its address, follows the console, and closes again', async () => {
    const context = await freshContext({ 'tavrelin.timer.v1': runningTimer(900, 1200) });
    const main = await context.newPage();
    await main.goto(`${served.origin}/live`);
    await main.getByTestId('output-preview').waitFor();
    const opened = context.waitForEvent('page');
    await main.getByRole('button', { name: 'Open Stage Display' }).click();
    const display = await opened;
    await display.getByTestId('stage-digits').waitFor();
    expect(display.url()).toContain('/display#sc=');
    expect(await display.evaluate(() => window.name)).toBe('tavrelin-display');

    await main.getByRole('button', { name: 'Pause' }).click();
    const frozen = await main.evaluate(() => JSON.parse(localStorage.getItem('tavrelin.timer.v1')!).storedRemaining as number);
    const shown = await display.waitForFunction(
      (seconds) => {
        const text = document.querySelector('[data-testid="stage-digits"]')?.textContent ?? '';
        const [m, s] = text.split(':').map(Number);
        return m * 60 + s === Math.floor(seconds) ? text : null;
      },
      frozen,
      { timeout: 2000 },
    );
    expect(await shown.jsonValue()).toMatch(/^1[45]:\d\d$/);

    await main.getByRole('button', { name: 'Background & style' }).click();
    await main.getByRole('dialog', { name: 'Stage Display — Output Settings' }).getByRole('button', { name: /Confidence Monitor/ }).click();
    await main.getByRole('button', { name: 'Done' }).click();
    await main.screenshot({ path: `${SCREENSHOT_DIR}/live-console-output-preview.png` });

    await main.getByRole('button', { name: 'Close Stage Display' }).click();
    const closed = display.waitForEvent('close');
    await main.getByRole('alertdialog', { name: 'Close Stage Display?' }).getByRole('button', { name: 'Close Display' }).click();
    await closed;
    await context.close();
  });
});
