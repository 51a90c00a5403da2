// The Reports screen in the real app: the CSV lands in Downloads through
// save_service_report, and the PDF is built by the worker under the app's
// content policy and saved through save_service_report_pdf's Save As window.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/reports-work node --test tests/app/reports.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, freePort, makeHome, runOnDisplay, screenshot, waitFor, useDesktop, clickButtonExpression } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/reports-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const DAY = 86_400_000;
const now = Date.now();
const item = (n, planned, actual) => ({
  id: `lsi-real-${n}`,
  title: `Item ${n}`,
  plannedSeconds: planned,
  allocatedSeconds: planned,
  actualSeconds: actual,
  status: actual === null ? 'not-run' : 'completed',
});
const report = (n, daysAgo, items) => {
  const start = now - daysAgo * DAY;
  const ran = items.reduce((sum, i) => sum + (i.actualSeconds ?? 0), 0);
  return {
    id: `ls-real-${n}`,
    programmeId: `prg-real-${n}`,
    programmeName: `Service ${n}`,
    scheduledStart: null,
    actualStart: start,
    actualEnd: start + ran * 1000,
    createdAt: start + ran * 1000,
    items,
  };
};
const REPORTS = [
  report(1, 9, [item(1, 300, 320), item(2, 600, 580)]),
  report(2, 2, [item(3, 300, 300), item(4, 900, null)]),
];

const bodyText = 'document.body.innerText';
const clickButton = clickButtonExpression;

const xvfb = useDesktop(work);

/** The id of a visible top-level window whose title matches, or null. */
async function findWindow(pattern) {
  const out = await runOnDisplay(xvfb.display, 'xdotool', ['search', '--onlyvisible', '--name', pattern]).catch(() => '');
  return out.split('\n').filter(Boolean)[0] ?? null;
}

describe('reports in the real app', { timeout: 200000 }, () => {
  let home;
  let app;
  let main;

  before(async () => {
    home = makeHome(work);
    mkdirSync(path.join(home, 'Downloads'), { recursive: true });
    app = await new RealApp({ binary, home, display: xvfb.display, port: await freePort() });
    main = await app.page((url) => url === `${APP_ORIGIN}/`);
    await main.waitForUi();
    await main.evaluate(`localStorage.setItem('tavrelin.reports.v1', ${JSON.stringify(JSON.stringify(REPORTS))}); true`);
    await main.evaluate(`location.assign('/reports'); true`);
    await waitFor(() => main.evaluate(`${bodyText}.includes('Completed events') && ${bodyText}.includes('Service 2')`), 'the Reports screen');
  });
  after(async () => {
    main?.close();
    await app?.kill();
  });

  test('saves the CSV in Downloads', async () => {
    assert.equal(await main.evaluate(clickButton('Download CSV')), true);
    await waitFor(() => main.evaluate(`${bodyText}.includes('Saved in Downloads: Tavrelin-service-report.csv')`), 'the saved status');
    const csv = readFileSync(path.join(home, 'Downloads', 'Tavrelin-service-report.csv'), 'utf8');
    const lines = csv.split('\r\n');
    assert.equal(lines.length, 5);
    assert.match(lines[1], /^"\d{4}-\d{2}-\d{2}T[\d:.]+Z","Service 2","Item 3","completed","300","300","300","0"$/);
    assert.equal(csv.endsWith('\n'), false);
  });

  test('builds the PDF in its worker under the content policy and saves it through Save As', async () => {
    const target = path.join(home, 'event-report.pdf');
    assert.equal(await main.evaluate(clickButton('PDF for Service 1')), true);
    const dialog = await waitFor(() => findWindow('Save|PDF'), 'the Save As window', 60000);
    await screenshot(xvfb.display, path.join(work, 'reports-save-as.png'));
    await runOnDisplay(xvfb.display, 'xdotool', ['windowactivate', '--sync', dialog]).catch(() => undefined);
    await runOnDisplay(xvfb.display, 'xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
    await runOnDisplay(xvfb.display, 'xdotool', ['type', '--delay', '20', target]);
    await runOnDisplay(xvfb.display, 'xdotool', ['key', 'Return']);
    await waitFor(() => main.evaluate(`${bodyText}.includes('PDF saved: event-report.pdf')`), 'the saved status', 30000);
    const bytes = readFileSync(target);
    assert.equal(bytes.subarray(0, 5).toString('latin1'), '%PDF-');
    assert.equal(bytes.subarray(-5).toString('latin1'), '%%EOF');
    assert.match(execFileSync('qpdf', ['--check', target], { encoding: 'utf8' }), /No syntax or stream encoding errors/);
    assert.match(execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' }), /Service 1/);
  });

  test('reports a cancelled Save As', async () => {
    assert.equal(await main.evaluate(clickButton('Download PDF')), true);
    await waitFor(() => main.evaluate(clickButton('Continue to Save As')), 'the review dialog');
    const dialog = await waitFor(() => findWindow('Save|PDF'), 'the Save As window', 60000);
    await runOnDisplay(xvfb.display, 'xdotool', ['windowactivate', '--sync', dialog]).catch(() => undefined);
    await runOnDisplay(xvfb.display, 'xdotool', ['key', 'Escape']);
    await waitFor(() => main.evaluate(`${bodyText}.includes('PDF save cancelled.')`), 'the cancelled status', 30000);
  });
});
