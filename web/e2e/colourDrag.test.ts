// Dragging in a colour picker of the output settings: dozens of input events
// a second must not each resend the outputs state (media included) to every
// window; at most one state per frame goes out, and an open display ends on
// the colour where the drag stopped.

import { describe, expect, it } from 'vitest';
import { runningTimer, seedStorage } from './displaySeed';
import { browserSuite } from './suite';

const served = browserSuite();

describe('colour picker drags', () => {
  it('send at most one outputs state per frame and the display settles on the last colour', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-GB' });
    await seedStorage(context, { 'tavrelin.tour.v1': 'complete', 'tavrelin.timer.v1': runningTimer(600) });
    // Count the outputs states this window sends on the broadcast channel.
    await context.addInitScript(() => {
      const counts = { sent: 0 };
      (window as unknown as { outputsSent: typeof counts }).outputsSent = counts;
      const post = BroadcastChannel.prototype.postMessage;
      BroadcastChannel.prototype.postMessage = function (this: BroadcastChannel, message: unknown) {
        if (this.name === 'tavrelin-outputs' && (message as { kind?: string })?.kind === 'state') counts.sent += 1;
        return post.call(this, message);
      };
    });
    const main = await context.newPage();
    await main.goto(`${served.origin}/outputs`);
    const display = await context.newPage();
    await display.setViewportSize({ width: 640, height: 360 });
    await display.goto(`${served.origin}/display`);
    await display.getByTestId('stage-digits').waitFor();

    await main.getByRole('group', { name: 'Output Stage Display' }).getByRole('button', { name: 'Appearance & branding' }).click();
    const dialog = main.getByRole('dialog', { name: 'Stage Display — Output Settings' });
    const textColour = dialog.locator('label').filter({ hasText: /^Text#/ }).locator('input[type="color"]');
    await textColour.waitFor();

    const sent = () => main.evaluate(() => (window as unknown as { outputsSent: { sent: number } }).outputsSent.sent);
    const before = await sent();
    // A drag: 40 input events within one task, then 5 more, one per frame.
    const frames = await textColour.evaluate(async (input: HTMLInputElement) => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      const move = (i: number) => {
        setValue.call(input, `#${(0x200000 + i * 0x030303).toString(16)}`);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      for (let i = 0; i < 40; i += 1) move(i);
      let count = 1;
      for (let i = 40; i < 45; i += 1) {
        await new Promise((r) => requestAnimationFrame(r));
        move(i);
        count += 1;
      }
      await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => requestAnimationFrame(r));
      return count;
    });
    const during = (await sent()) - before;
    expect(during).toBeGreaterThan(0);
    expect(during).toBeLessThanOrEqual(frames + 1);

    const last = `#${(0x200000 + 44 * 0x030303).toString(16)}`;
    const rgb = `rgb(${parseInt(last.slice(1, 3), 16)}, ${parseInt(last.slice(3, 5), 16)}, ${parseInt(last.slice(5, 7), 16)})`;
    await display.waitForFunction((want) => getComputedStyle(document.querySelector('[data-testid="stage-canvas"]')!).color === want, rgb, { timeout: 3000 });
    await context.close();
  });
});
