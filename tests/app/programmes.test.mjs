// Programmes in the real app: a programme built from blank, and documents
// imported under the app's content policy in its Chromium: Word and Excel
// files read in the import workers, a PDF through pdf.js's parser worker,
// all served from the app's own files.
//   TAVRELIN_APP=build/src/host/tavrelin TAVRELIN_APP_WORK=build/programmes-work node --test tests/app/programmes.test.mjs
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { APP_ORIGIN, RealApp, freePort, makeHome, repoRoot, screenshot, waitFor, useDesktop } from './lib/real_app.mjs';

const binary = process.env.TAVRELIN_APP;
const work = process.env.TAVRELIN_APP_WORK ?? path.resolve('build/programmes-work');
assert.ok(binary && existsSync(binary), 'TAVRELIN_APP must name the built tavrelin executable');

const webRequire = createRequire(path.join(repoRoot, 'web', 'package.json'));
const JSZip = webRequire('jszip');
const { PDFDocument, StandardFonts } = webRequire('pdf-lib');
const ExcelJS = webRequire('exceljs');

async function docx(lines) {
  const zip = new JSZip();
  zip.file('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>');
  zip.file('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>');
  const body = lines.map((l) => `<w:p><w:r><w:t xml:space="preserve">${l}</w:t></w:r></w:p>`).join('');
  zip.file('word/document.xml', `<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${body}</w:body></w:document>`);
  return zip.generateAsync({ type: 'nodebuffer' });
}

async function pdf(lines) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([400, 600]);
  lines.forEach((line, i) => page.drawText(line, { x: 40, y: 560 - i * 18, size: 11, font }));
  return Buffer.from(await doc.save());
}

async function xlsx(rows) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Order');
  for (const row of rows) sheet.addRow(row);
  return Buffer.from(await workbook.xlsx.writeBuffer());
}

const bodyText = 'document.body.innerText';
const clickButton = (pattern) => `(() => {
  const button = [...document.querySelectorAll('button')].find((b) => new RegExp(${JSON.stringify(pattern)}).test((b.getAttribute('aria-label') || b.textContent).trim()));
  if (!button || button.disabled) return false;
  button.click();
  return true;
})()`;
const itemTitles = `[...document.querySelectorAll('[data-testid="item-title"]')].map((i) => i.value)`;

const xvfb = useDesktop(work);

describe('programmes in the real app', { timeout: 240000 }, () => {
  let app;
  let main;
  const consoleLines = [];

  before(async () => {
    const home = makeHome(work);
    app = await new RealApp({ binary, home, display: xvfb.display, port: await freePort() });
    main = await app.page((url) => url === `${APP_ORIGIN}/`);
    await main.waitForUi();
    main.listeners.add((message) => {
      if (message.method === 'Runtime.consoleAPICalled') consoleLines.push(message.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      if (message.method === 'Log.entryAdded') consoleLines.push(message.params.entry.text);
    });
    await main.send('Runtime.enable');
    await main.send('Log.enable');
    await main.evaluate(`localStorage.setItem('tavrelin.tour.v1', 'complete'); location.assign('/programmes'); true`);
    await waitFor(() => main.evaluate(`${bodyText}.includes('Plan and manage timed events.')`), 'the Programmes page');
  });
  after(async () => {
    main?.close();
    await app?.kill();
  });

  async function chooseFile(file) {
    await main.evaluate(`location.assign('/programmes'); true`);
    await waitFor(() => main.evaluate(clickButton('^New Programme$')), 'the New Programme button');
    await waitFor(() => main.evaluate(`!!document.querySelector('[data-testid="import-file"]')`), 'the New Programme dialog');
    const { root } = await main.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await main.send('DOM.querySelector', { nodeId: root.nodeId, selector: '[data-testid="import-file"]' });
    await main.send('DOM.setFileInputFiles', { nodeId, files: [file] });
  }

  test('builds a programme from blank', async () => {
    assert.equal(await waitFor(() => main.evaluate(clickButton('^New Programme$')), 'the New Programme button'), true);
    await waitFor(() => main.evaluate(clickButton('Start Blank')), 'Start Blank');
    await waitFor(() => main.evaluate(`!!document.querySelector('[data-testid="add-title"]')`), 'the Builder');
    for (const [title, minutes] of [['Welcome', '5'], ['Keynote', '45']]) {
      await main.evaluate(`(() => {
        const set = (el, v) => { Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, v); el.dispatchEvent(new Event('input', { bubbles: true })); };
        set(document.querySelector('[data-testid="add-title"]'), ${JSON.stringify(title)});
        set(document.querySelector('[data-testid="add-duration"]'), ${JSON.stringify(minutes)});
        return true;
      })()`);
      await main.evaluate(clickButton('^Add Item$'));
    }
    await waitFor(async () => (await main.evaluate(itemTitles)).length === 2, 'two items');
    assert.equal(await main.evaluate(`document.querySelector('[data-testid="summary-total"]').textContent`), '50m');
    const stored = JSON.parse(await main.evaluate(`localStorage.getItem('tavrelin.programmes.v1')`));
    assert.deepEqual(stored[0].items.map((i) => [i.title, i.durationSeconds, i.order]), [['Welcome', 300, 0], ['Keynote', 2700, 1]]);

    // It starts on a full quarter-hour 10 to 25 minutes after it was made, so it can be saved a while later.
    const [hours, minutes] = stored[0].startTime.split(':').map(Number);
    const [year, month, day] = stored[0].date.split('-').map(Number);
    const lead = (new Date(year, month - 1, day, hours, minutes).getTime() - stored[0].createdAt) / 60_000;
    assert.ok(minutes % 15 === 0 && lead >= 10 && lead < 25, `start ${stored[0].date} ${stored[0].startTime}, ${lead} minutes ahead`);
    assert.equal(await main.evaluate(clickButton('^Save Programme$')), true);
    await waitFor(() => main.evaluate(`document.querySelector('[data-testid="save-state"]').innerText === 'Saved'`), 'Saved');
    // The pre-live check is offered beside Launch Programme.
    assert.equal(await main.evaluate(`[...document.querySelectorAll('a')].some((a) => a.textContent.trim() === 'Pre-live check')`), true);
  });

  const cases = [
    ['a Word document in its worker', 'Sunday_Order.docx', () => docx(['Running order', '1. Welcome - 5', 'Sermon (30)', 'Announcements']), ['Welcome', 'Sermon', 'Announcements']],
    ['a workbook in its worker', 'Plan.xlsx', () => xlsx([['Segment', 'Length'], ['Keynote', 0.0208333], ['Panel', 45]]), ['Keynote', 'Panel']],
    ['a text PDF through pdf.js', 'Order.pdf', () => pdf(['Welcome - 5', 'Offering [1:30]']), ['Welcome', 'Offering']],
  ];
  for (const [label, name, make, titles] of cases) {
    test(`imports ${label}`, async () => {
      const file = path.join(work, name);
      writeFileSync(file, await make());
      const before = consoleLines.length;
      await chooseFile(file);
      await waitFor(async () => JSON.stringify(await main.evaluate(itemTitles)) === JSON.stringify(titles), `the imported items of ${name}`, 60000);
      const lines = consoleLines.slice(before).join('\n');
      assert.doesNotMatch(lines, /Refused to|violates the following Content Security Policy|worker unavailable|import failed/);
    });
  }

  test('shows the review message and refuses a PDF without text', async () => {
    await chooseFile(path.join(work, 'Sunday_Order.docx'));
    await waitFor(() => main.evaluate(`${bodyText}.includes('Programme imported as a draft.') && ${bodyText}.includes('Set a duration for “Announcements”.')`), 'the review message', 60000);
    await screenshot(xvfb.display, path.join(work, 'programmes-import-review.png'));
    await main.evaluate(clickButton('^OK$'));
    const empty = path.join(work, 'empty.pdf');
    writeFileSync(empty, await pdf([]));
    await chooseFile(empty);
    await waitFor(() => main.evaluate(`${bodyText}.includes('This PDF contains no selectable text. Use the Word or Excel version instead.')`), 'the PDF text error', 60000);
  });
});
