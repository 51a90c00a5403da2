// Quiz mode in the real app: the sample CSV imported through the file
// picker, the quiz launched with an opening video, the quiz output window
// opened from the quiz screen, and one question played to its reveal while
// the stage window follows. The opening video and the background image are
// data: media, loaded under the app's content policy.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/quiz-work node --test tests/app/quiz.test.mjs
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { APP_ORIGIN, bodyText, click, expectVideoPlays, go, listWindows, repoRoot, screenshot, startApp, useDesktop, waitFor, xWindowsNamed } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/quiz-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');
const here = path.dirname(fileURLToPath(import.meta.url));

const SAMPLE = path.join(repoRoot, 'web/public/samples/Tavrelin-sample-quiz.csv');
// A 2-second VP8 WebM and a 1-pixel PNG.
const VIDEO = `data:video/webm;base64,${readFileSync(path.join(here, 'fixtures/background.webm')).toString('base64')}`;
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

const QUIZ_SEED = {
  revision: 1,
  updatedAt: 1,
  name: 'Seeded quiz',
  slides: [],
  participants: [
    { id: 'p1', name: 'Ruth', score: 0, lifelinesUsed: [] },
    { id: 'p2', name: 'Boaz', score: 0, lifelinesUsed: [] },
  ],
  introMedia: { type: 'video', dataUrl: VIDEO, fileName: 'intro.webm', soundEnabled: false, loop: true },
  appearance: { theme: 'game-show', backgroundImage: PIXEL, backgroundFileName: 'pixel.png', overlayOpacity: 0.5 },
};

// A laptop screen with a projector beside it: the quiz display goes to the projector.
const xvfb = useDesktop(work, { monitors: [{ width: 1366, height: 768 }, { width: 1280, height: 720 }] });

/** Chooses a file in the page's file input through the DevTools protocol. */
async function chooseFile(page, selector, file) {
  const { root } = await page.send('DOM.getDocument', { depth: 0 });
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  assert.ok(nodeId, `no element ${selector}`);
  await page.send('DOM.setFileInputFiles', { nodeId, files: [file] });
}

const stageText = (display, testId) => display.evaluate(`document.querySelector('[data-testid="${testId}"]')?.innerText ?? ''`);
const tileStates = (display) => display.evaluate(`[...document.querySelectorAll('[data-testid="quiz-stage-option"]')].map((t) => t.dataset.state).join(',')`);

describe('quiz mode in the real app', { timeout: 240_000 }, () => {
  let app;
  let main;
  after(async () => {
    main?.close();
    await app?.kill();
  });

  test('imports, launches, opens the quiz window and plays a question to its reveal', async () => {
    ({ app, main } = await startApp({ binary, work, display: xvfb.display, seed: { 'tavrelin.quiz.signed-out.v2': QUIZ_SEED } }));
    await go(main, '/quiz');
    await waitFor(() => main.evaluate(`${bodyText}.includes('Import questions')`), 'the quiz screen');
    const violations = await main.watchPolicyViolations();

    // The background preview is a data: image under the content policy.
    await waitFor(
      () => main.evaluate(`(() => { const img = document.querySelector('img[alt="Background preview"]'); return !!img && img.complete && img.naturalWidth === 1; })()`),
      'the background image to load',
    );

    await chooseFile(main, '[data-testid="quiz-import-file"]', SAMPLE);
    await waitFor(() => main.evaluate(`${bodyText}.includes('Import 30 questions?')`), 'the import dialog', 30000);
    assert.equal(await click(main, 'Replace deck and import'), true);
    await waitFor(() => main.evaluate(`${bodyText}.includes('30/100')`), 'the imported deck');

    assert.equal(await click(main, 'Review and start'), true);
    await waitFor(() => click(main, 'Launch quiz'), 'the Launch quiz button');
    await waitFor(() => main.evaluate(`${bodyText}.includes('The opening screen is on stage.')`), 'the live banner');

    assert.equal(await click(main, 'Open stage display'), true);
    const display = await app.page((url) => url.startsWith(`${APP_ORIGIN}/quiz-display`));
    await display.waitForUi();
    const windows = await listWindows(main);
    assert.ok(windows.some((w) => w.label === 'tavrelin-output-quiz'), JSON.stringify(windows.map((w) => w.label)));
    const stageViolations = await display.watchPolicyViolations();

    // The opening video plays in the quiz window.
    await expectVideoPlays(display, 'video[data-testid="quiz-stage-intro-video"]');
    assert.match(await display.evaluate(bodyText), /Ready to begin\s+Tavrelin-sample-quiz/i);
    await new Promise((r) => setTimeout(r, 500));
    await screenshot(xvfb.display, path.join(work, 'quiz-intro.png'));

    // Question 1, played to its reveal; the stage follows each step.
    assert.equal(await click(main, 'Begin questions'), true);
    await waitFor(async () => (await stageText(display, 'quiz-stage-prompt')) === 'What is the first book of the Bible?', 'the first question on stage');
    assert.match(await stageText(display, 'quiz-stage-heading'), /Playing: Ruth/);
    assert.equal(await click(main, 'Start'), true);
    await main.evaluate(`document.querySelectorAll('[data-testid="quiz-live-option"]')[1].click(); true`);
    await waitFor(async () => (await stageText(display, 'quiz-stage-status')) === 'B selected · Is that your final answer?', 'the selection on stage');
    assert.equal(await click(main, 'Lock final answer'), true);
    await waitFor(async () => (await stageText(display, 'quiz-stage-status')) === 'Final answer locked', 'the lock on stage');
    assert.equal(await tileStates(display), 'neutral,locked,neutral,neutral');
    assert.equal(await click(main, 'Reveal correct answer'), true);
    await waitFor(async () => (await tileStates(display)) === 'muted,correct,muted,muted', 'the reveal on stage');
    assert.equal(await stageText(display, 'quiz-stage-status'), 'Correct answer');
    await waitFor(() => main.evaluate(`${bodyText}.includes('Correct · +100 points for Ruth')`), 'the score on the quiz screen');
    await screenshot(xvfb.display, path.join(work, 'quiz-reveal.png'));

    assert.deepEqual(await violations(), []);
    assert.deepEqual(await stageViolations(), []);

    // Ended, the final leaderboard stays on stage; the window carries the page's title.
    await waitFor(() => click(main, 'End quiz'), 'End quiz');
    await waitFor(() => main.evaluate(`(() => { const b = [...document.querySelectorAll('[role=alertdialog] button')].find((x) => x.textContent.trim() === 'End quiz'); if (!b) return false; b.click(); return true; })()`), 'the End quiz confirmation');
    await waitFor(() => main.evaluate(`${bodyText}.includes('Quiz complete')`), 'the quiz complete banner');
    const quizWindow = (await listWindows(main)).find((w) => w.label === 'tavrelin-output-quiz');
    assert.equal(quizWindow.title, 'Quiz Display — Tavrelin');
    assert.equal(quizWindow.fullScreen, true);
    assert.deepEqual(await xWindowsNamed(xvfb.display, 'Quiz Display — Tavrelin').then((ids) => ids.length), 1);
    await screenshot(xvfb.display, path.join(work, 'quiz-final-leaderboard.png'));
    display.close();

    // Outputs lists the quiz display while it is open, and closes it.
    await go(main, '/outputs');
    await waitFor(() => main.evaluate(`!!document.querySelector('[data-testid="quiz-display-card"]')`), 'the quiz display card');
    await screenshot(xvfb.display, path.join(work, 'quiz-display-in-outputs.png'));
    assert.equal(await click(main, 'Close display', `document.querySelector('[data-testid="quiz-display-card"]')`), true);
    await waitFor(async () => !(await listWindows(main)).some((w) => w.label === 'tavrelin-output-quiz'), 'the quiz display to close');
    await waitFor(() => main.evaluate(`!document.querySelector('[data-testid="quiz-display-card"]')`), 'the card to go');

    // The Quiz screen opens it again and closes it itself.
    await go(main, '/quiz');
    await waitFor(() => click(main, 'Open stage display'), 'Open stage display');
    await waitFor(async () => (await listWindows(main)).some((w) => w.label === 'tavrelin-output-quiz'), 'the quiz display again');
    await waitFor(() => click(main, 'Close quiz display'), 'Close quiz display');
    await waitFor(async () => !(await listWindows(main)).some((w) => w.label === 'tavrelin-output-quiz'), 'the quiz display closed from the Quiz screen');
    await waitFor(() => main.evaluate(`!${bodyText}.includes('Close quiz display')`), 'the close button to go');
  });
});
