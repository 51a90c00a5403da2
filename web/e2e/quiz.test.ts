// Quiz mode in a browser: the sample deck imported, launched and played
// with a lifeline, a pass and an undo while a stage tab follows every step;
// then every stage view in every theme, captured for a look.

import { resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { liveQuiz, slide } from '../stores/quiz/quizFixtures';
import type { QuizTheme } from '../stores/quiz/quizModel';
import { seededContext } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();
const SAMPLE = resolve(__dirname, '..', 'public', 'samples', 'Tavrelin-sample-quiz.csv');

const stageAttr = (stage: Page, attr: string) => stage.getByTestId('quiz-canvas').getAttribute(attr);
const tileStates = (stage: Page) => stage.getByTestId('quiz-stage-option').evaluateAll((tiles) => tiles.map((t) => t.getAttribute('data-state')));
const hiddenTiles = (stage: Page) => stage.getByTestId('quiz-stage-option').evaluateAll((tiles) => tiles.filter((t) => (t as HTMLElement).style.visibility === 'hidden').length);

async function stageShows(stage: Page, testId: string, text: string | RegExp) {
  await expect.poll(() => stage.getByTestId(testId).innerText(), { timeout: 3000 }).toMatch(text);
}

async function answer(main: Page, index: number) {
  await main.getByTestId('quiz-live-option').nth(index).click();
  await main.getByRole('button', { name: 'Lock final answer' }).click();
  await main.getByRole('button', { name: 'Reveal correct answer' }).click();
}

describe('quiz mode', () => {
  it('imports the sample, plays three questions with a lifeline, a pass and an undo, and the stage follows', { timeout: 90_000 }, async () => {
    const context = await seededContext(served.browser);
    context.setDefaultTimeout(8000);
    const main = await context.newPage();
    await main.goto(`${served.origin}/quiz`);
    await expect.poll(() => main.title(), { timeout: 3000 }).toBe('Quiz — Tavrelin');
    const stage = await context.newPage();
    await stage.setViewportSize({ width: 1280, height: 720 });
    await stage.goto(`${served.origin}/quiz-display`);
    await stage.getByText('Waiting for the first question…').waitFor();

    await main.getByRole('button', { name: 'Add contestant' }).click();
    await main.getByRole('button', { name: 'Add contestant' }).click();
    await main.getByLabel('Pass to').selectOption('next');
    await main.getByTestId('quiz-import-file').setInputFiles(SAMPLE);
    const dialog = main.getByRole('dialog', { name: 'Import 30 questions?' });
    await dialog.getByText('1. What is the first book of the Bible?').waitFor();
    await dialog.getByText('…and 20 more').waitFor();
    await dialog.getByRole('button', { name: 'Replace deck and import' }).click();
    await stageShows(stage, 'quiz-stage-prompt', 'What is the first book of the Bible?');
    await stageShows(stage, 'quiz-stage-heading', 'Tavrelin-sample-quiz · Playing: Contestant 1');

    await main.getByRole('button', { name: 'Review and start' }).click();
    await main.getByRole('dialog', { name: 'Pre-game review' }).getByRole('button', { name: 'Launch quiz' }).click();
    await main.getByText('Question 1 is ready; its timer has not started.').waitFor();

    // Question 1: right answer for Contestant 1.
    await main.getByRole('button', { name: 'Start', exact: true }).click();
    await expect.poll(() => stage.getByTestId('quiz-stage-countdown').innerText(), { timeout: 3000 }).toMatch(/^00:(29|2\d)$/);
    await main.getByTestId('quiz-live-option').nth(1).click();
    await stageShows(stage, 'quiz-stage-status', 'B selected · Is that your final answer?');
    expect(await tileStates(stage)).toEqual(['neutral', 'selected', 'neutral', 'neutral']);
    await main.getByRole('button', { name: 'Lock final answer' }).click();
    await stageShows(stage, 'quiz-stage-status', 'Final answer locked');
    expect(await tileStates(stage)).not.toContain('correct');
    await main.getByRole('button', { name: 'Reveal correct answer' }).click();
    await main.getByText('Correct · +100 points for Contestant 1').waitFor();
    await stageShows(stage, 'quiz-stage-status', /^Correct answer$/);
    expect(await tileStates(stage)).toEqual(['muted', 'correct', 'muted', 'muted']);

    // Question 2: 50/50, a wrong answer, passed on to Contestant 3 for half points.
    await main.getByRole('button', { name: 'Next' }).click();
    await stageShows(stage, 'quiz-stage-heading', 'Playing: Contestant 2');
    await main.getByRole('button', { name: '50/50' }).click();
    await expect.poll(() => hiddenTiles(stage), { timeout: 3000 }).toBe(2);
    expect(await tileStates(stage)).not.toContain('correct');
    const options = await main.getByTestId('quiz-live-option').evaluateAll((buttons) => buttons.map((b) => (b as HTMLButtonElement).disabled));
    const wrong = options.findIndex((disabled, i) => !disabled && i !== 2);
    await answer(main, wrong);
    await main.getByText('Incorrect · Correct answer: C').waitFor();
    await main.getByRole('button', { name: 'Pass to next participant' }).click();
    await stageShows(stage, 'quiz-stage-heading', 'Passed to: Contestant 3');
    expect(await hiddenTiles(stage)).toBe(0);
    await answer(main, 2);
    await main.getByText('Correct · +50 points for Contestant 3').waitFor();

    // Question 3: right answer, then undone.
    await main.getByRole('button', { name: 'Next' }).click();
    await stageShows(stage, 'quiz-stage-heading', 'Playing: Contestant 3');
    await answer(main, 1);
    await main.getByText('Correct · +100 points for Contestant 3').waitFor();
    await stageShows(stage, 'quiz-stage-status', /^Correct answer$/);
    await main.getByTestId('quiz-ledger').waitFor();
    await main.getByRole('button', { name: 'Undo last result' }).first().click();
    await stageShows(stage, 'quiz-stage-status', 'Waiting for an answer');
    expect(await tileStates(stage)).toEqual(['neutral', 'neutral', 'neutral', 'neutral']);
    expect(await main.getByTestId('quiz-ledger').locator('tbody tr').count()).toBe(3);

    await main.getByRole('button', { name: 'Show leaderboard on stage' }).click();
    await expect.poll(() => stageAttr(stage, 'data-view'), { timeout: 3000 }).toBe('leaderboard');
    const ranks = await stage.getByTestId('quiz-stage-rank').allInnerTexts();
    expect(ranks.map((r) => r.replace(/\s+/g, ' ').trim())).toEqual(['1 Contestant 1 100', '2 Contestant 3 50', '3 Contestant 2 0']);
    await main.getByRole('button', { name: 'Return stage display to question' }).click();
    await expect.poll(() => stageAttr(stage, 'data-view'), { timeout: 3000 }).toBe('question');

    await main.getByRole('button', { name: 'End quiz' }).click();
    await main.getByRole('alertdialog').getByRole('button', { name: 'End quiz' }).click();
    await main.getByText('Quiz complete').waitFor();
    await expect.poll(() => stageAttr(stage, 'data-view'), { timeout: 3000 }).toBe('leaderboard');
    const entry = main.getByTestId('quiz-history-entry');
    await entry.getByText('3 contestants · 2/3 correct').waitFor();
    await main.screenshot({ path: `${SCREENSHOT_DIR}/quiz-screen-ended.png`, fullPage: true });
    await stage.screenshot({ path: `${SCREENSHOT_DIR}/quiz-stage-final.png` });

    const download = main.waitForEvent('download');
    await entry.getByRole('button', { name: 'Detailed CSV' }).click();
    expect((await download).suggestedFilename()).toBe('Tavrelin-quiz-report.csv');
    await main.getByText('CSV report downloaded.').waitFor();
    await context.close();
  });

  it('keeps spaces while a question and a name are typed, and the stage shows the trimmed text', { timeout: 60_000 }, async () => {
    const context = await seededContext(served.browser);
    const main = await context.newPage();
    await main.goto(`${served.origin}/quiz`);
    await main.getByRole('button', { name: 'Add question' }).click();
    const prompt = main.getByPlaceholder('Enter the question shown to the audience…');
    await prompt.click();
    await prompt.pressSequentially('Who built the ark? ');
    expect(await prompt.inputValue()).toBe('Who built the ark? ');
    const name = main.getByLabel('Contestant 1 name');
    await name.click();
    await name.press('Control+A');
    await name.pressSequentially('Team Blue');
    expect(await name.inputValue()).toBe('Team Blue');
    await name.blur();
    await main.getByRole('button', { name: 'Preview' }).click();
    await main.getByTestId('quiz-preview').getByText('Who built the ark?').waitFor();
    await main.getByTestId('quiz-preview').getByText('Playing: Team Blue').waitFor();
    await context.close();
  });

  it('draws all four views in each theme', { timeout: 90_000 }, async () => {
    const context = await seededContext(served.browser);
    const stage = await context.newPage();
    await stage.setViewportSize({ width: 1280, height: 720 });
    await stage.goto(`${served.origin}/quiz-display`);
    const image = await stage.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 320;
      canvas.height = 180;
      const g = canvas.getContext('2d')!;
      const fill = g.createLinearGradient(0, 0, 320, 180);
      fill.addColorStop(0, '#1e3a8a');
      fill.addColorStop(1, '#7c3aed');
      g.fillStyle = fill;
      g.fillRect(0, 0, 320, 180);
      g.fillStyle = '#ffffff';
      g.font = 'bold 28px sans-serif';
      g.fillText('Harvest quiz', 70, 100);
      return canvas.toDataURL('image/png');
    });
    const base = liveQuiz(4, ['Ruth', 'Boaz', 'Naomi', 'Orpah', 'Jesse'], {
      name: 'Harvest quiz',
      slides: [slide(1, { prompt: 'Which sea did Moses lead the Israelites across?', options: ['Dead Sea', 'Red Sea', 'Sea of Galilee', 'Mediterranean Sea'] }), slide(2), slide(3), slide(4)],
      selectedAnswer: 2,
      answerLocked: true,
      lifelineState: { participantId: 'p1', type: 'ask-audience', hiddenOptionIndexes: [], audiencePercentages: [10, 55, 30, 5], helperName: '' },
      results: [
        { id: 'r1', slideId: 'q2', participantId: 'p2', participantName: 'Boaz', questionNumber: 2, correct: true, pointsAwarded: 100, questionPrompt: 'Who built the ark?' },
        { id: 'r2', slideId: 'q3', participantId: 'p2', participantName: 'Boaz', questionNumber: 3, correct: false, pointsAwarded: 0, questionPrompt: 'Who was the first king?' },
      ],
      participants: [
        { id: 'p1', name: 'Ruth', score: 300 },
        { id: 'p2', name: 'Boaz', score: 300 },
        { id: 'p3', name: 'Naomi', score: 200 },
        { id: 'p4', name: 'Orpah', score: 0 },
        { id: 'p5', name: 'Jesse', score: 100 },
      ],
      featuredParticipantId: 'p2',
      introMedia: { type: 'image', dataUrl: image, fileName: 'intro.png' },
      timer: { storedRemaining: 8, endsAt: null, started: true },
    });
    const themes: QuizTheme[] = ['tavrelin', 'game-show', 'spotlight'];
    for (const theme of themes) {
      for (const view of ['question', 'leaderboard', 'participant', 'intro'] as const) {
        const state = { ...base, audienceView: view, appearance: { ...base.appearance, theme }, updatedAt: Date.now() };
        await stage.evaluate((s) => localStorage.setItem('tavrelin.quiz.signed-out.v2', JSON.stringify(s)), state);
        await stage.reload();
        await expect.poll(() => stageAttr(stage, 'data-view'), { timeout: 3000 }).toBe(view);
        expect(await stageAttr(stage, 'data-theme')).toBe(theme);
        if (view === 'leaderboard') await stage.getByText('Tie for first place · Boaz & Ruth').waitFor();
        if (view === 'participant') await stage.getByText('Q2 · Who built the ark?').waitFor();
        if (view === 'question') await stage.getByText('55%').waitFor();
        await stage.screenshot({ path: `${SCREENSHOT_DIR}/quiz-${theme}-${view}.png` });
      }
    }
    // A small window keeps the whole question on screen.
    await stage.setViewportSize({ width: 640, height: 360 });
    const state = { ...base, audienceView: 'question', updatedAt: Date.now() };
    await stage.evaluate((s) => localStorage.setItem('tavrelin.quiz.signed-out.v2', JSON.stringify(s)), state);
    await stage.reload();
    const box = await stage.getByTestId('quiz-stage-countdown').boundingBox();
    expect(box!.y + box!.height).toBeLessThanOrEqual(360);
    await stage.screenshot({ path: `${SCREENSHOT_DIR}/quiz-small-window.png` });
    await context.close();
  });
});
