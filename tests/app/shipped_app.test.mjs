// What only the shipped app shows: its content policy and its own engine
// (Chromium 102), and the host's own answers when a page cannot answer.
// One 1920×1080 monitor, so a display window covers the operator's screen.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/app-work node --test tests/app/shipped_app.test.mjs
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  expectVideoPlays,
  listWindows,
  openDisplay,
  pressKeys,
  runOnDisplay,
  screenshot,
  startApp,
  startXvfb,
  waitFor,
  xWindowsNamed, useDesktop } from './lib/real_app.mjs';
import { stageOutput } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/app-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');
const here = path.dirname(fileURLToPath(import.meta.url));

const STAGE_LABEL = 'tavrelin-output-stage-display';
const STAGE_TITLE = 'Stage Display — Tavrelin';
const QUIT_TITLE = 'Quit Tavrelin';

const xvfb = useDesktop(work);

const launch = (seed) => startApp({ binary, work, display: xvfb.display, seed });
const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** The stage display output with a background video (a 2-second VP8 WebM). */
function stageWithVideo() {
  const video = readFileSync(path.join(here, 'fixtures/background.webm')).toString('base64');
  return [stageOutput({ settings: { backgroundMediaType: 'video', backgroundMediaDataUrl: `data:video/webm;base64,${video}` } })];
}

describe('the shipped app', { timeout: 240_000 }, () => {
  test('a background video plays in a display window under the content policy', async () => {
    const { app, main } = await launch({ 'tavrelin.outputs.v1': stageWithVideo() });
    try {
      const display = await openDisplay(app, main);
      const violations = await display.watchPolicyViolations();
      // Load the video again with the watcher listening, so a blocked load
      // would be seen here, not only in the console.
      await expectVideoPlays(display, 'video[data-testid="stage-media"]');
      assert.deepEqual(await violations(), []);
      await screenshot(xvfb.display, path.join(work, 'background-video.png'));
      display.close();
    } finally {
      await app.kill();
    }
  });

  // The page cannot ask when its script is stuck or its renderer is gone:
  // the host asks the same question itself, and nothing ends without an answer.
  const failures = [
    ['its script is stuck', (main) => main.evaluate('setTimeout(() => { for (;;) {} }, 50), true')],
    // The crash answers nothing: do not wait for it.
    ['its renderer crashed', (main) => void main.send('Page.crash').catch(() => undefined)],
    // As a page that has not (or not yet) started the app: no guard to ask.
    ['its page is not running the app', (main) => main.evaluate('delete window.__tavrelinRequestClose, true')],
  ];
  for (const [how, fail] of failures) {
    test(`closing the main window when ${how} asks natively, and only the answer ends the app`, async () => {
      const { app, main } = await launch();
      try {
        // A display to send the close from (the main page cannot) and to see closed on quit.
        const display = await openDisplay(app, main);
        await fail(main);
        await delay(300);
        assert.equal((await display.call('close_window', { label: 'main' })).ok, true);
        const [question] = await waitFor(() => xWindowsNamed(xvfb.display, QUIT_TITLE).then((ids) => ids.length && ids), 'the native quit question', 10_000, 100);
        await screenshot(xvfb.display, path.join(work, `quit-question-${how.split(' ').slice(1, 3).join('-')}.png`));

        // Escape keeps the app open; asking again brings the question back.
        await pressKeys(xvfb.display, question, 'Escape');
        await waitFor(async () => (await xWindowsNamed(xvfb.display, QUIT_TITLE)).length === 0, 'the question to go');
        await delay(1000);
        assert.equal(app.process.exitCode, null, 'the app is still running');
        assert.ok((await listWindows(display)).some((w) => w.label === STAGE_LABEL), 'the display is still open');

        await display.call('close_window', { label: 'main' });
        const [again] = await waitFor(() => xWindowsNamed(xvfb.display, QUIT_TITLE).then((ids) => ids.length && ids), 'the question again', 10_000, 100);
        // "Keep Tavrelin Open" has the focus; Tab moves to "End Session & Quit".
        await pressKeys(xvfb.display, again, 'Tab', 'space');
        const exit = await app.waitForExit(20_000);
        assert.equal(exit.code, 0);
      } finally {
        await app.kill();
      }
    });
  }

  test('with one monitor, the display takes the keyboard and Escape at once takes it off the operator\'s screen, still showing', async () => {
    const { app, main } = await launch();
    try {
      // Opened as the app opens displays: without asking for the focus.
      const display = await openDisplay(app, main, { monitorId: 'monitor-0-0' });
      await waitFor(async () => (await listWindows(main)).find((w) => w.label === STAGE_LABEL && w.fullScreen && w.focused), 'the display full screen with the focus');
      assert.equal((await listWindows(main)).find((w) => w.label === 'main').focused, false);
      const [id] = await waitFor(() => xWindowsNamed(xvfb.display, STAGE_TITLE).then((ids) => ids.length && ids), 'the display X window');
      assert.ok(id);
      // No click on the display first: the key goes wherever the keyboard is.
      await runOnDisplay(xvfb.display, 'xdotool', ['key', '--clearmodifiers', 'Escape']);
      const windowed = await waitFor(
        async () => (await listWindows(main)).find((w) => w.label === STAGE_LABEL && w.visible && !w.fullScreen),
        'the display to leave full screen',
      );
      assert.ok(windowed);
      const size = await display.evaluate('({ width: innerWidth, height: innerHeight })');
      assert.ok(size.width < 1920 && size.height < 1080 && size.width >= 640, `a window smaller than the screen: ${JSON.stringify(size)}`);
      assert.equal(await display.evaluate(`!!document.querySelector('[data-testid="stage-digits"]')`), true, 'the display keeps showing');
      await screenshot(xvfb.display, path.join(work, 'display-windowed-after-escape.png'));
      display.close();
    } finally {
      await app.kill();
    }
  });
});
