// The stage display drawn for each preset and each special screen, at a 16:9
// preview size and at 3840×2160. Checks the geometry that matters (sizes are
// fractions of the canvas box, places of ticker, clock and header) and a few
// pixels, and leaves the screenshots for a person to look at.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { digitsFontSize, identifySizes, tickerGeometry } from '../canvases/stageLayout';
import { defaultSettings, presetSettings, type OutputRecord, type OutputSettings, type PresetKey } from '../stores/outputsModel';
import { clockSeconds, hexToRgb, outputsState, postChannelState, runningTimer, samplePixels, seedStorage } from './displaySeed';
import { browserSuite } from './suite';
import { SCREENSHOT_DIR } from './harness';

const served = browserSuite();

const SIZES = [
  { name: 'preview', width: 640, height: 360 },
  { name: '4k', width: 3840, height: 2160 },
] as const;

interface Case {
  name: string;
  output: Partial<OutputRecord>;
  timer?: Record<string, unknown>;
  remaining?: number;
  endsAt?: number;
}

const presetCase = (key: PresetKey, timer: Record<string, unknown> = {}): Case => ({
  name: `preset-${key}`,
  output: { preset: key, settings: presetSettings(key), overrides: { colours: false, ticker: true } },
  timer,
});

const custom = (patch: Partial<OutputSettings>): Partial<OutputRecord> => ({
  preset: 'custom',
  settings: { ...defaultSettings(), ...patch },
  overrides: { ticker: true },
});

const LIVE_SESSION = {
  id: 'ls-e2e',
  programmeId: 'prg-e2e',
  programmeName: 'Sunday Gathering',
  status: 'live',
  currentItemId: 'lsi-2',
  items: [
    { id: 'lsi-1', title: 'Welcome', status: 'completed' },
    { id: 'lsi-2', title: 'Keynote address', status: 'current' },
    { id: 'lsi-3', title: 'Panel questions', status: 'upcoming' },
  ],
};

async function openDisplay(c: Case, size: { width: number; height: number }): Promise<Page> {
  const context = await served.browser.newContext({ viewport: { width: size.width, height: size.height }, locale: 'en-GB', timezoneId: 'Europe/London' });
  const timer = runningTimer(c.remaining ?? 754.4, 1200, c.timer) as { endsAt: number };
  c.endsAt = timer.endsAt;
  await seedStorage(context, {
    'tavrelin.outputs.live.v1': outputsState([{ ...c.output, id: 'stage-display' }]),
    'tavrelin.timer.v1': timer,
    'tavrelin.livesession.v1': LIVE_SESSION,
  });
  const page = await context.newPage();
  await page.goto(`${served.origin}/display?output=stage-display`);
  await page.locator('[data-testid="stage-canvas"]').waitFor();
  return page;
}

async function box(page: Page, testId: string) {
  const b = await page.getByTestId(testId).boundingBox();
  if (!b) throw new Error(`${testId} is not visible`);
  return b;
}

async function fontSize(page: Page, testId: string): Promise<number> {
  return page.getByTestId(testId).evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${SCREENSHOT_DIR}/stage-${name}.png` });
}

describe.each(SIZES)('stage display at $name size', (size) => {
  it.each([presetCase('standard'), presetCase('large-stage'), presetCase('confidence', { message: 'Wrap up please' }), presetCase('audience')])(
    '$name',
    async (c) => {
      const page = await openDisplay(c, size);
      const settings = c.output.settings!;
      await page.getByTestId('stage-digits').waitFor();
      const shown = clockSeconds(await page.getByTestId('stage-digits').innerText());
      const expected = (c.endsAt! - Date.now()) / 1000;
      expect(Math.abs(shown - expected)).toBeLessThan(2);
      expect(await fontSize(page, 'stage-digits')).toBeCloseTo(digitsFontSize(size, settings.timerSize, settings.timerScale), 0);
      const [corner] = await samplePixels(page, [{ x: 2, y: Math.round(size.height / 2) }]);
      expect(corner).toEqual(hexToRgb('#07110b'));
      if (c.name === 'preset-confidence') {
        const ticker = await box(page, 'stage-ticker');
        expect(ticker.y).toBeLessThan(1);
        const digits = await box(page, 'stage-digits');
        expect(digits.y + digits.height).toBeGreaterThan(size.height * 0.7);
      }
      if (c.name === 'preset-audience') {
        expect(await page.getByTestId('stage-brand').innerText()).toBe('TAVRELIN');
        expect(await page.getByTestId('stage-current-item').innerText()).toBe('KEYNOTE ADDRESS');
        expect(await page.getByTestId('stage-next').innerText()).toContain('Panel questions');
        expect((await box(page, 'stage-header')).y).toBeLessThan(1);
      }
      await shot(page, `${c.name}-${size.name}`);
      await page.context().close();
    },
  );

  it('black: an output that is off is pure black', async () => {
    const page = await openDisplay({ name: 'black', output: { enabled: false } }, size);
    expect(await page.getByTestId('stage-canvas').getAttribute('data-stage-scene')).toBe('black');
    const pixels = await samplePixels(page, [
      { x: 1, y: 1 },
      { x: size.width / 2, y: size.height / 2 },
      { x: size.width - 2, y: size.height - 2 },
    ]);
    expect(pixels.every((p) => p.r === 0 && p.g === 0 && p.b === 0)).toBe(true);
    expect(await page.getByTestId('stage-digits').count()).toBe(0);
    await shot(page, `black-${size.name}`);
    await page.context().close();
  });

  it('identify: the name and number, sized without the fine adjustment', async () => {
    const output = { ...custom({ timerScale: 1.6 }), name: 'Foyer screen' };
    const page = await openDisplay({ name: 'identify', output }, size);
    await postChannelState(page, 'tavrelin-outputs', outputsState([{ ...output, identifyUntil: Date.now() + 4000 }], 50));
    await page.getByTestId('identify-number').waitFor();
    expect(await page.getByTestId('identify-label').innerText()).toBe('FOYER SCREEN');
    expect(await page.getByTestId('identify-number').innerText()).toBe('1');
    expect(await fontSize(page, 'identify-number')).toBeCloseTo(identifySizes(size, 'large').number, 0);
    await shot(page, `identify-${size.name}`);
    await page.context().close();
  });

  it.each([
    ['a short message at the full size', 'Wrap up', false],
    ['a long message made smaller to fit', 'Please move to the main hall for the closing session of the conference', true],
  ])('message: %s, centred', async (label, message, long) => {
    const page = await openDisplay({ name: 'message', output: {}, timer: { message, displayMode: 'message' } }, size);
    const box_ = await box(page, 'stage-message');
    expect(Math.abs(box_.x + box_.width / 2 - size.width / 2)).toBeLessThan(size.width * 0.02);
    const full = Math.min(size.width * 0.11, size.height * 0.18);
    if (long) {
      expect(await fontSize(page, 'stage-message')).toBeLessThan(full);
      expect(box_.y).toBeGreaterThanOrEqual(0);
      expect(box_.y + box_.height).toBeLessThanOrEqual(size.height);
    } else {
      expect(await fontSize(page, 'stage-message')).toBeCloseTo(full, 0);
    }
    expect(await page.getByTestId('stage-digits').count()).toBe(0);
    await shot(page, `message-${long ? 'long' : 'short'}-${size.name}`);
    expect(label).toBeTruthy();
    await page.context().close();
  });

  it.each([
    ['top', 'below'],
    ['bottom', 'above'],
  ] as const)('ticker at the %s puts the clock box %s the digits', async (tickerPosition, _side) => {
    const output = custom({ tickerPosition, showCurrentTime: true, showBrandLabel: true, brandLabel: 'Grace Church' });
    const page = await openDisplay({ name: `ticker-${tickerPosition}`, output, timer: { message: 'Five minutes to doors' } }, size);
    const ticker = await box(page, 'stage-ticker');
    const header = await box(page, 'stage-header');
    const digits = await box(page, 'stage-digits');
    const clock = await box(page, 'stage-clock');
    const tickerText = page.locator('.tavrelin-ticker-text');
    expect(await tickerText.evaluate((el) => parseFloat(getComputedStyle(el).fontSize))).toBeCloseTo(tickerGeometry(size, 'medium').fontSize, 0);
    if (tickerPosition === 'top') {
      expect(ticker.y).toBeLessThan(1);
      expect(header.y + header.height).toBeGreaterThan(size.height - 1);
      expect(clock.y).toBeGreaterThan(digits.y + digits.height);
    } else {
      expect(ticker.y + ticker.height).toBeGreaterThan(size.height - 1);
      expect(header.y).toBeLessThan(1);
      expect(clock.y + clock.height).toBeLessThan(digits.y);
    }
    expect(await page.getByTestId('stage-brand').innerText()).toBe('GRACE CHURCH');
    await shot(page, `ticker-${tickerPosition}-${size.name}`);
    await page.context().close();
  });

  it('transparent background: no media, no shade, canvas without colour', async () => {
    const media = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
    const output = custom({ transparentBackground: true, backgroundMediaDataUrl: media, backgroundMediaType: 'image' });
    const page = await openDisplay({ name: 'transparent', output }, size);
    expect(await page.getByTestId('stage-canvas').evaluate((el) => getComputedStyle(el).backgroundColor)).toBe('rgba(0, 0, 0, 0)');
    expect(await page.getByTestId('stage-media').count()).toBe(0);
    expect(await page.getByTestId('stage-media-shade').count()).toBe(0);
    await shot(page, `transparent-${size.name}`);
    await page.context().close();
  });
});
