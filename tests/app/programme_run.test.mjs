// A programme run end to end in the real app, on a laptop screen (1366×768)
// with a projector beside it (1280×720) carrying the stage display: what the
// stage, the console and the log say from launch to the report, the way
// back to a live programme from Home and /live, the late-warning figures,
// the recovery dialog, Help and the ProPresenter port; then Auto Start over
// a pre-event countdown and the Builder of a programme whose start has come.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/programme-run-work node --test tests/app/programme_run.test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { bodyText, click, fill, followLink, go, isDisplayPage, screenshot, startApp as startWith, useDesktop, waitFor } from './lib/real_app.mjs';
import { readyProgramme, runningTimer, stageOutput } from './lib/seeds.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/programme-run-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const xvfb = useDesktop(work, { monitors: [{ width: 1366, height: 768 }, { width: 1280, height: 720 }] });
const startApp = (seed) => startWith({ binary, work, display: xvfb.display, seed });

const PROGRAMME_ID = 'prg-run';
const CONSOLE = `/programmes/${PROGRAMME_ID}/live`;
const stored = (key) => `JSON.parse(localStorage.getItem(${JSON.stringify(key)}) ?? 'null')`;
const lastEntry = (page) => page.evaluate(`${stored('tavrelin.activity.v1')}.at(-1)`);
const pad = (n) => String(n).padStart(2, '0');
/** Local date and time of an instant, as the Builder stores them. */
const schedule = (at) => {
  const d = new Date(at);
  return { date: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`, startTime: `${pad(d.getHours())}:${pad(d.getMinutes())}` };
};
const textOf = (page, testId) => page.evaluate(`document.querySelector('[data-testid="${testId}"]')?.innerText ?? null`);
const until = (page, expression, what) => waitFor(() => page.evaluate(expression), what);

describe('a programme run in the real app', { timeout: 300_000 }, () => {
  test('from launch to report: the stage, the console, the way back and the words', async () => {
    // Welcome 1:00 and Talk 4:00 are flexible, Close 5:00 protected; the start is some six minutes ahead.
    const programme = {
      ...readyProgramme(PROGRAMME_ID, 'Evening Service', ['Welcome', 'Talk', 'Close'], {
        seconds: (order) => [60, 240, 300][order],
        item: (order) => ({ pacePolicy: order === 2 ? 'protected' : 'flexible' }),
      }),
      ...schedule(Date.now() + 6 * 60_000),
    };
    const leftoverQuickTimer = { ...runningTimer(1200, 1200), live: false, endsAt: null, startedAt: null };
    const { app, main } = await startApp({
      'tavrelin.programmes.v1': [programme],
      'tavrelin.timer.v1': leftoverQuickTimer,
      'tavrelin.outputs.v1': [stageOutput({ settings: { showBrandLabel: true, brandLabel: 'Grace Hall' } })],
      // A port ProPresenter cannot have, stored by an earlier version: read as the default.
      'tavrelin.settings.v1': { revision: 2, updatedAt: Date.now(), settings: { proPresenterEnabled: true, proPresenterPort: 0 } },
    });
    try {
      // The ready programme offers its pre-live check in the list.
      await go(main, '/programmes');
      await waitFor(() => followLink(main, 'Pre-live check for Evening Service'), 'the Pre-live check link');
      await until(main, `${bodyText}.includes('Pre-live check.')`, 'the pre-live check');
      await waitFor(() => click(main, 'Launch Programme'), 'Launch Programme');
      await until(main, `location.pathname === ${JSON.stringify(CONSOLE)}`, 'the live console');

      // Launch sets the main timer to the first item's length, idle, and the log names it.
      const launched = await main.evaluate(stored('tavrelin.timer.v1'));
      assert.deepEqual([launched.live, launched.originalDuration, launched.storedRemaining, launched.message], [false, 60, 60, '']);
      const entry = await lastEntry(main);
      assert.equal(entry.action, 'Programme launched');
      assert.equal(entry.detail, 'Evening Service opened in the operator console and is ready to start. Main timer set to 01:00 for Welcome.');
      await waitFor(async () => (await main.evaluate(`document.querySelector('[data-testid="output-preview"] [data-testid="stage-digits"]')?.innerText`)) === '01:00', 'the preview at 01:00');

      // The stage display on the projector shows the same.
      assert.equal(await click(main, 'Open Stage Display'), true);
      const stage = await app.page(isDisplayPage('/display'));
      await stage.waitForUi();
      await waitFor(async () => (await textOf(stage, 'stage-digits')) === '01:00', 'the stage at 01:00');

      // A pre-event countdown, then the first item chosen in the programme column.
      await waitFor(() => click(main, 'Begin countdown'), 'Begin countdown');
      await waitFor(async () => ((await textOf(stage, 'stage-ticker')) ?? '').includes('EVENT STARTING SOON'), 'the countdown message on stage');
      await screenshot(xvfb.display, path.join(work, 'run-pre-event-countdown.png'));

      // While the programme is live, Home and /live lead to its console; the quick timer console never shows.
      await go(main, '/');
      assert.equal(await main.evaluate(`${bodyText}.includes('Return to Live Timer')`), false);
      await waitFor(() => followLink(main, 'Return to Programme'), 'Return to Programme on Home');
      await until(main, `location.pathname === ${JSON.stringify(CONSOLE)}`, 'the console from Home');
      await main.evaluate(`location.assign('/live'); true`);
      await until(main, `location.pathname === ${JSON.stringify(CONSOLE)} && ${bodyText}.includes('Start first item')`, 'the console from /live');
      assert.equal(await main.evaluate(`${bodyText}.includes('End Timer')`), false);

      const launchedAt = (await main.evaluate(stored('tavrelin.livesession.v1'))).actualStart;
      await waitFor(() => main.evaluate(`(() => { const b = [...document.querySelectorAll('[data-testid="live-items"] button')].find((x) => x.innerText.includes('Welcome')); if (!b) return false; b.click(); return true; })()`), 'Welcome in the programme column');
      await until(main, `${bodyText}.includes('Move live timer to Welcome?')`, 'the move question');
      const choseAt = Date.now();
      assert.equal(await click(main, 'Move'), true);
      await until(main, `${stored('tavrelin.livesession.v1')}.currentItemId !== null`, 'the first item to begin');
      const started = await main.evaluate(stored('tavrelin.livesession.v1'));
      assert.ok(started.actualStart >= choseAt - 1000 && started.actualStart > launchedAt, 'the actual start is when the first item began');
      assert.equal((await main.evaluate(stored('tavrelin.timer.v1'))).message, '');
      assert.deepEqual(await lastEntry(main).then((e) => [e.action, e.detail]), ['Programme started', 'Evening Service started. Current item: Welcome.']);
      await waitFor(async () => (await textOf(stage, 'stage-ticker')) === null, 'the countdown message gone from the stage');

      // Twenty more minutes for Welcome: the programme will finish late, while the item began early.
      assert.equal(await click(main, '+20 min'), true);
      await until(main, `${bodyText}.includes('Programme may finish late')`, 'the late warning');
      await until(main, `document.querySelector('[data-testid="variance"]').dataset.tone === 'behind'`, 'the status card behind');
      assert.match(await textOf(main, 'variance'), /^\d+ MIN BEHIND$/);
      assert.equal(await main.evaluate(`document.querySelector('[data-testid="item-variance"]').dataset.tone`), 'ahead');
      assert.match(await main.evaluate(bodyText), /Current item\s+\d+ MIN AHEAD/);
      await main.evaluate(`document.querySelector('[data-testid="variance"]').scrollIntoView({ block: 'center' }), true`);
      await screenshot(xvfb.display, path.join(work, 'run-late-status.png'));

      // Recovering one minute from Talk is logged in the singular.
      assert.equal(await click(main, 'Help me finish on time'), true);
      await until(main, `${bodyText}.includes('cannot be recovered without touching protected time.')`, 'the amount that remains');
      assert.equal(await click(main, 'Approve and apply'), true);
      await waitFor(async () => (await lastEntry(main)).action === 'Zazuz Idev plan approved', 'the approval entry');
      assert.equal((await lastEntry(main)).detail, '1 upcoming item was adjusted to recover 1 minute.');

      // On the last (protected) item nothing can be changed; the dialog still says how much remains.
      assert.equal(await click(main, 'Next item'), true);
      await until(main, `${stored('tavrelin.livesession.v1')}.items[1].status === 'current'`, 'Talk');
      assert.equal(await click(main, 'Next item'), true);
      await until(main, `${stored('tavrelin.livesession.v1')}.items[2].status === 'current'`, 'Close');
      assert.equal(await click(main, '+20 min'), true);
      await waitFor(() => click(main, 'Help me finish on time'), 'Help me finish on time');
      await until(main, `${bodyText}.includes('No safe changes are available from the remaining programme.')`, 'no safe changes');
      assert.match(await main.evaluate(bodyText), /\d\d:\d\d cannot be recovered without touching protected time\./);
      await screenshot(xvfb.display, path.join(work, 'run-recovery-nothing-safe.png'));
      assert.equal(await click(main, 'Keep current plan'), true);

      // End: the stage clears to its standby look, and the Programmes page links to the report.
      const sessionId = started.id;
      await waitFor(() => click(main, 'End programme'), 'End programme');
      await waitFor(() => click(main, 'End Programme'), 'the End Programme confirmation');
      await until(main, `location.pathname === '/programmes' && !!document.querySelector('[data-testid="programme-ended"]')`, 'the ended notice');
      assert.match(await textOf(main, 'programme-ended'), /Evening Service has ended\. Its report was written to Reports\./);
      await waitFor(async () => (await stage.evaluate(`document.querySelector('[data-testid="stage-canvas"]').dataset.stageScene`)) === 'standby', 'the standby look');
      assert.equal(await textOf(stage, 'stage-digits'), null);
      assert.equal(await textOf(stage, 'stage-brand'), 'GRACE HALL');
      await screenshot(xvfb.display, path.join(work, 'run-ended-standby.png'));

      await waitFor(() => followLink(main, 'View report'), 'View report');
      await until(main, `location.pathname === '/reports' && !!document.querySelector('[data-report-id="${sessionId}"][aria-current="true"]')`, 'the report, marked');
      assert.match(await main.evaluate(`document.querySelector('[data-report-id="${sessionId}"]').innerText`), /Hide details[\s\S]*Welcome[\s\S]*Talk[\s\S]*Close/);
      await screenshot(xvfb.display, path.join(work, 'run-report-linked.png'));

      // Help finds the planner by its name.
      await go(main, '/help');
      await fill(main, 'input[aria-label="Search help"]', 'Zazuz');
      await until(main, `${bodyText}.includes('Recover an event that is running late') && !${bodyText}.includes('Start a quick timer')`, 'the recovery guide found by name');

      // ProPresenter: the stored 0 was read as the default; 0 and 70000 are refused beside the field and not stored.
      await go(main, '/settings');
      const portField = `(() => [...document.querySelectorAll('label')].find((l) => l.textContent.trim() === 'API port'))()`;
      const portInput = `document.getElementById(${portField}.htmlFor)`;
      await until(main, `${portInput}?.value === '50001'`, 'the API port read as 50001');
      const storedPort = () => main.evaluate(`${stored('tavrelin.settings.v1')}.settings.proPresenterPort`);
      const portId = await main.evaluate(`${portField}.htmlFor`);
      for (const [entry, refused, kept] of [['1025', false, 1025], ['0', true, 1025], ['70000', true, 1025], ['65535', false, 65535]]) {
        await fill(main, `[id="${portId}"]`, entry);
        await until(main, `${bodyText}.includes('Enter a port from 1 to 65535.') === ${refused}`, `the port entry ${entry}`);
        assert.equal(await storedPort(), kept, `after ${entry}`);
      }
      await screenshot(xvfb.display, path.join(work, 'run-propresenter-port.png'));

      // Setting a timer brings the digits back to the stage.
      await go(main, '/quick-timer');
      await waitFor(() => click(main, '10 min'), 'the 10 min preset');
      await waitFor(async () => (await textOf(stage, 'stage-digits')) === '10:00', 'the stage back at 10:00');
      stage.close();
    } finally {
      main.close();
      await app.kill();
    }
  });

  test('Auto Start ends the pre-event countdown and starts; a programme whose start has come is saved and relaunched', async () => {
    const programme = { ...readyProgramme(PROGRAMME_ID, 'Morning Service', ['Welcome', 'Talk']), autoStart: true, ...schedule(Date.now() - 60_000) };
    // The countdown to that start, now 20 seconds past zero.
    const countdown = runningTimer(-20, 300, { message: 'EVENT STARTING SOON' });
    const { app, main } = await startApp({ 'tavrelin.programmes.v1': [programme], 'tavrelin.timer.v1': countdown });
    try {
      await go(main, '/programmes');
      await until(main, `${stored('tavrelin.livesession.v1')}?.status === 'live'`, 'the automatic start');
      const session = await main.evaluate(stored('tavrelin.livesession.v1'));
      assert.equal(session.items[0].status, 'current');
      const timer = await main.evaluate(stored('tavrelin.timer.v1'));
      assert.deepEqual([timer.live, timer.message, timer.originalDuration], [true, '', 600]);
      await until(main, `${bodyText}.includes('Morning Service started automatically.')`, 'the notice');
      const actions = await main.evaluate(`${stored('tavrelin.activity.v1')}.map((e) => e.action)`);
      assert.ok(!actions.includes('Automatic start blocked'), actions.join(', '));
      assert.ok(actions.includes('Timer ended') && actions.includes('Programme started'), actions.join(', '));
      await screenshot(xvfb.display, path.join(work, 'run-auto-start.png'));

      // Its Builder: a rename is saved although the start has passed, and Launch returns to the console.
      await go(main, `/programmes/${PROGRAMME_ID}`);
      await until(main, `!!document.querySelector('[data-testid="programme-name-field"]')`, 'the Builder');
      assert.equal(await main.evaluate(`[...document.querySelectorAll('a')].some((a) => a.textContent.trim() === 'Pre-live check')`), true);
      await fill(main, '[data-testid="programme-name-field"]', 'Morning Service (live)');
      assert.equal(await click(main, 'Save Programme'), true);
      await until(main, `document.querySelector('[data-testid="save-state"]').innerText === 'Saved'`, 'Saved');
      assert.equal(await main.evaluate(`${bodyText}.includes('Start time must be in the future')`), false);
      assert.equal(await click(main, 'Launch Programme'), true);
      await until(main, `location.pathname === ${JSON.stringify(CONSOLE)}`, 'the console again');
      assert.equal((await main.evaluate(stored('tavrelin.programmes.v1')))[0].name, 'Morning Service (live)');
      assert.equal((await main.evaluate(stored('tavrelin.livesession.v1'))).id, session.id, 'the same session');
    } finally {
      main.close();
      await app.kill();
    }
  });
});
