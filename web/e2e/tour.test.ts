import { describe, expect, it } from 'vitest';
import { openPages, SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const suite = browserSuite();

describe('guided tour', () => {
  it('runs through all 13 steps, outlines each sidebar link and does not return after finishing', async () => {
    const { context, pages } = await openPages(suite.browser, 1, undefined, { showTour: true });
    const [page] = pages;
    await page.goto(`${suite.origin}/`);
    const tour = page.getByRole('dialog', { name: 'Welcome to Tavrelin' });
    await tour.waitFor();
    expect(await page.getByText('You can enable this tour again in Settings → Guidance.').isVisible()).toBe(true);
    await page.screenshot({ path: `${SCREENSHOT_DIR}/tour-step-1.png` });

    const titles: string[] = [];
    for (let n = 1; n <= 13; n += 1) {
      const counter = page.getByText(`Tavrelin tour · ${n} of 13`);
      await counter.waitFor();
      titles.push(await page.locator('#tavrelin-tour-title').innerText());
      if (n > 1) {
        const outline = await page.getByTestId('tour-outline').boundingBox();
        expect(outline).not.toBeNull();
        // The card sits right of the outline, at least 236 px from the left.
        const card = await page.getByRole('dialog').boundingBox();
        expect(card!.x).toBeGreaterThanOrEqual(Math.max(236, outline!.x + outline!.width + 18) - 1);
      }
      if (n === 6) await page.screenshot({ path: `${SCREENSHOT_DIR}/tour-step-6.png` });
      if (n === 3) {
        // Keys: Left goes back, Right goes forward.
        await page.keyboard.press('ArrowLeft');
        await page.getByText('Tavrelin tour · 2 of 13').waitFor();
        await page.keyboard.press('ArrowRight');
        await counter.waitFor();
      }
      await page.getByRole('button', { name: n === 13 ? 'Finish' : 'Next' }).click();
    }
    expect(titles).toEqual([
      'Welcome to Tavrelin', 'Home', 'Quick Timer', 'Rooms', 'Quiz', 'Programmes', 'Templates', 'Collaboration', 'Outputs', 'Activity', 'Reports', 'Help & FAQ', 'Settings',
    ]);
    await page.getByTestId('guided-tour').waitFor({ state: 'detached' });
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.tour.v1'))).toBe('complete');

    await page.reload();
    await page.getByRole('heading', { name: 'Tavrelin', exact: true }).waitFor();
    expect(await page.getByTestId('guided-tour').count()).toBe(0);

    // Help's "Start guided tour" opens it again at step 1; Escape skips it.
    await page.goto(`${suite.origin}/help`);
    await page.getByRole('button', { name: 'Start guided tour' }).click();
    await page.getByText('Tavrelin tour · 1 of 13').waitFor();
    await page.keyboard.press('Escape');
    await page.getByTestId('guided-tour').waitFor({ state: 'detached' });
    expect(await page.evaluate(() => localStorage.getItem('tavrelin.tour.v1'))).toBe('complete');
    await context.close();
  });
});
