// Programme import and Builder figures in Chromium on the built UI:
//  - time from choosing a 150-item workbook, and a 40-page text PDF, to the
//    imported programme's Builder (the review message when there is one);
//  - script time of one drag-and-drop reorder in a Builder of 150 items
//    (drag over + drop, until the moved row is on screen), against one
//    frame (16.7 ms).
//
//   (cd web && npm run build && npx vite-node ../bench/programme_import.ts [dist-dir])
//
// Runs PROGRAMME_BENCH_RUNS times (default 5) and prints the median and the
// slowest run. Not part of the test run.

import type { Page } from 'playwright-core';
import { makePdf, makeXlsx } from '../web/import/programme/documentFixtures';
import { loadAverage, runChromiumBench, timingSummary } from './chromiumBench';

const RUNS = Number(process.env.PROGRAMME_BENCH_RUNS ?? 5);

async function timeImport(page: Page, origin: string, name: string, buffer: Uint8Array, expectedItems: number): Promise<number> {
  await page.goto(`${origin}/programmes`);
  await page.evaluate(() => localStorage.removeItem('tavrelin.programmes.v1'));
  await page.getByTestId('new-programme').click();
  const input = page.getByTestId('import-file');
  await input.evaluate((el) => {
    el.addEventListener('change', () => ((window as unknown as { __chosenAt: number }).__chosenAt = performance.now()), { capture: true, once: true });
  });
  await input.setInputFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(buffer) });
  const handle = await page.waitForFunction(
    (n) => {
      const rows = document.querySelectorAll('[data-testid="item-row"]').length;
      return rows === n ? performance.now() - (window as unknown as { __chosenAt: number }).__chosenAt : null;
    },
    expectedItems,
    { timeout: 60_000, polling: 'raf' },
  );
  return (await handle.jsonValue()) as number;
}

async function timeReorder(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const rows = () => [...document.querySelectorAll<HTMLElement>('[data-testid="item-row"]')];
    const handles = [...document.querySelectorAll<HTMLElement>('[data-testid="drag-handle"]')];
    const firstTitle = () => (document.querySelector('[data-testid="item-title"]') as HTMLInputElement).value;
    const from = handles[handles.length - 1];
    const moving = (document.querySelectorAll('[data-testid="item-title"]')[handles.length - 1] as HTMLInputElement).value;
    const dt = new DataTransfer();
    from.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: dt }));
    await new Promise((r) => setTimeout(r, 0));
    const target = rows()[0];
    const start = performance.now();
    target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt }));
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    await Promise.resolve();
    while (firstTitle() !== moving) await new Promise((r) => setTimeout(r, 0));
    return performance.now() - start;
  });
}

runChromiumBench(async ({ browser, origin }) => {
  const context = await browser.newContext({ viewport: { width: 1360, height: 1000 } });
  await context.addInitScript(() => localStorage.setItem('tavrelin.tour.v1', 'complete'));
  const page = await context.newPage();

  const rows: unknown[][] = [['Item', 'Duration', 'Notes']];
  for (let i = 1; i <= 150; i += 1) rows.push([`Segment ${i}`, 5 + (i % 10), `Note ${i}`]);
  const workbook = await makeXlsx(rows);
  const pages = Array.from({ length: 40 }, (_, p) => Array.from({ length: 30 }, (_, l) => (l < 4 ? `Page ${p + 1} item ${l + 1} - ${5 + l}` : `${p * 30 + l}.`)));
  const pdf = await makePdf(pages);

  for (const [label, name, bytes, items] of [
    ['150-item workbook', 'bench.xlsx', workbook, 150],
    ['40-page text PDF', 'bench.pdf', pdf, 150],
  ] as const) {
    await timeImport(page, origin, name, bytes, items); // warm-up
    const times: number[] = [];
    for (let r = 0; r < RUNS; r += 1) times.push(await timeImport(page, origin, name, bytes, items));
    console.log(`import ${label} (${(bytes.length / 1024).toFixed(0)} KB): ${timingSummary(times)}; ${loadAverage()}`);
  }

  // Builder with the 150 imported items still open.
  const moves: number[] = [];
  await timeReorder(page);
  for (let r = 0; r < Math.max(RUNS, 10); r += 1) moves.push(await timeReorder(page));
  console.log(`drag reorder in a 150-item Builder: ${timingSummary(moves)} (one frame: 16.7 ms); ${loadAverage()}`);
}, process.argv[2] || undefined);
