// Time to make the executive service report PDF for 250 events of 100 items
// each in Chromium, in the app's own PDF worker (pages drawn, file written,
// branding stamped with pdf-lib), measured on the built UI.
//
//   (cd web && npm run build && npx vite-node ../bench/report_pdf.ts)
//
// Runs REPORT_BENCH_RUNS times (default 5) after one warm-up and prints the
// median and slowest run, the page count and the file size. Aim: 1 s or less.
// Not part of the test run.

import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { DIST_DIR } from '../web/e2e/harness';
import { manyReports } from '../web/reports/reportFixtures';
import { loadAverage, runChromiumBench, timingSummary } from './chromiumBench';

const RUNS = Number(process.env.REPORT_BENCH_RUNS ?? 5);
const REPORTS = Number(process.env.REPORT_BENCH_REPORTS ?? 250);
const ITEMS = Number(process.env.REPORT_BENCH_ITEMS ?? 100);

runChromiumBench(async ({ browser, origin }) => {
  const worker = readdirSync(join(DIST_DIR, 'assets')).find((file) => /^pdfWorker-.*\.js$/.test(file));
  if (!worker) throw new Error('The built UI has no PDF worker; run npm run build first.');
  const page = await browser.newPage();
  await page.goto(`${origin}/help`);
  const request = {
    reports: manyReports(REPORTS, ITEMS),
    subtitle: 'All completed events',
    now: Date.now(),
    locale: 'en-GB',
    branding: { organisationName: 'St Aidan Parish', logoDataUrl: null, accentColour: '#1d4ed8' },
  };
  const result = await page.evaluate(
    async ({ url, request, runs }) => {
      const once = () =>
        new Promise<{ ms: number; bytes: number; pages: number }>((resolve, reject) => {
          const w = new Worker(url, { type: 'module' });
          const started = performance.now();
          w.onmessage = (event: MessageEvent) => {
            const message = event.data as { type: string; bytes?: ArrayBuffer };
            if (message.type === 'progress') return;
            w.terminate();
            if (message.type !== 'done' || !message.bytes) return reject(new Error('PDF failed'));
            const text = new TextDecoder('latin1').decode(message.bytes);
            const pages = /\/Count (\d+)/.exec(text)?.[1];
            resolve({ ms: performance.now() - started, bytes: message.bytes.byteLength, pages: Number(pages) });
          };
          w.onerror = () => reject(new Error('worker error'));
          w.postMessage(request);
        });
      await once(); // warm-up
      const samples = [];
      for (let i = 0; i < runs; i += 1) samples.push(await once());
      return samples;
    },
    { url: `/assets/${worker}`, request, runs: RUNS },
  );
  console.log(
    `executive PDF, ${REPORTS} events x ${ITEMS} items: ${timingSummary(result.map((r) => r.ms), 0)}, ` +
      `${result[0].pages} pages, ${(result[0].bytes / 1_000_000).toFixed(2)} MB (${RUNS} runs); ${loadAverage()}`,
  );
});
