// @vitest-environment node
// The report files checked by the tools people open them with: qpdf for the
// PDF's structure, poppler for its text and pages, LibreOffice for the CSV.

import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { brandReportPdf, type ReportBranding } from './pdf/branding';
import { writeReportPdf } from './pdf/reportPdf';
import { makeReportPdf } from './pdf/reportPdfJob';
import { serviceReportCsv } from './reportCsv';
import { manyReports, serviceReport } from './reportFixtures';
import type { ServiceReport } from '../stores/live/liveModel';

// Set REPORT_FILES_DIR to keep the files and page images for a look.
const keep = process.env.REPORT_FILES_DIR;
const dir = keep ?? mkdtempSync(join(tmpdir(), 'tavrelin-report-files-'));
mkdirSync(dir, { recursive: true });
afterAll(() => {
  if (!keep) execFileSync('rm', ['-rf', dir]);
});

const NOW = Date.UTC(2026, 2, 20, 9, 0);
const PLAIN: ReportBranding = { organisationName: 'St Aidan’s Parish', logoDataUrl: null, accentColour: '#1d4ed8' };

async function makePdf(name: string, reports: ServiceReport[], subtitle: string, branding = PLAIN): Promise<string> {
  const bytes = await brandReportPdf(writeReportPdf(reports, { subtitle, now: NOW, locale: 'en-GB' }), branding);
  const path = join(dir, `${name}.pdf`);
  writeFileSync(path, bytes);
  return path;
}

const run = (tool: string, args: string[]) => execFileSync(tool, args, { encoding: 'utf8', timeout: 60_000 });

function pageCount(path: string): number {
  return Number(/Pages:\s+(\d+)/.exec(run('pdfinfo', [path]))?.[1]);
}

function pageText(path: string, page: number): string {
  return run('pdftotext', ['-layout', '-f', String(page), '-l', String(page), path, '-']);
}

/** Renders the pages and answers how many images came out, all non-empty. */
function renderPages(path: string, stem: string): number {
  run('pdftoppm', ['-png', '-r', '50', path, join(dir, stem)]);
  const images = readdirSync(dir).filter((file) => file.startsWith(`${stem}-`) && file.endsWith('.png'));
  for (const image of images) expect(readFileSync(join(dir, image)).length).toBeGreaterThan(1000);
  return images.length;
}

const fortyItems = serviceReport({
  name: 'Conference day',
  items: Array.from({ length: 40 }, (_, i) => ({ title: `Session ${i + 1}`, planned: 600, actual: i === 39 ? null : 610 })),
});

describe('service report PDF files', { timeout: 60_000 }, () => {
  it('one report: structure, text, BASELINE and every page renders', async () => {
    const path = await makePdf('one-report', [serviceReport({ name: 'Sunday Service', items: [{ title: 'Welcome', planned: 300, actual: 420 }, { title: 'Sermon', planned: 1800, actual: 1700 }] })], 'Last 30 days');
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    expect(pageCount(path)).toBe(4);
    const text = run('pdftotext', ['-layout', path, '-']);
    for (const word of ['Event performance', 'Last 30 days', 'BASELINE', 'Where event time went', 'Consistency by activity', 'Sunday Service', 'MANAGEMENT NOTE', 'Page 4 of 4', "St Aidan's Parish"]) {
      expect(text).toContain(word);
    }
    expect(text).toContain('Welcome created the largest cumulative overrun: 2m across 1 occurrence.');
    expect(renderPages(path, 'one-report')).toBe(4);
    expect(readFileSync(path).subarray(-5).toString('latin1')).toBe('%%EOF');
  });

  it('twelve reports: trend chart, two activity pages and one breakdown each', async () => {
    const reports = manyReports(12, 9).reverse();
    const path = await makePdf('twelve-reports', reports, 'All completed events');
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    const exec = pageText(path, 1);
    expect(exec).toContain('FINISH VARIANCE TREND');
    expect(exec).not.toContain('BASELINE');
    expect(exec).toContain('12');
    // 9 distinct titles over 12 events: one activity page; 3 + 12 breakdowns.
    expect(pageCount(path)).toBe(3 + 12);
    expect(pageText(path, 3)).toMatch(/Worship\s+12\s+\d+%/);
    expect(renderPages(path, 'twelve-reports')).toBe(15);
  });

  it('a 40-item report continues its table on a second page, with the note below it', async () => {
    const path = await makePdf('forty-items', [fortyItems], 'Conference day');
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    // 39 activities run: three activity pages, then two breakdown pages.
    expect(pageCount(path)).toBe(7);
    const first = pageText(path, 6);
    const continued = pageText(path, 7);
    expect(first).toContain('DETAILED BREAKDOWN');
    expect(first).toContain('Session 1 ');
    expect(continued).toContain('DETAILS - CONTINUED');
    expect(continued).toContain('Session 40');
    expect(continued).toContain('Not run');
    expect(first).not.toContain('MANAGEMENT NOTE');
    expect(continued).toContain('MANAGEMENT NOTE');
    expect(continued).toContain('1 planned items were not run.');
    expect(renderPages(path, 'forty-items')).toBe(7);
  });

  it('leaves the management note out when the table ends near the foot of the page', async () => {
    const report = serviceReport({ name: 'Long day', items: Array.from({ length: 44 }, () => ({ title: 'Session', planned: 600 })) });
    const path = await makePdf('forty-four-items', [report], 'Long day');
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    expect(pageCount(path)).toBe(5);
    expect(pageText(path, 5)).toContain('DETAILS - CONTINUED');
    expect(run('pdftotext', [path, '-'])).not.toContain('MANAGEMENT NOTE');
  });

  it('writes titles outside ASCII without accents and with "?"', async () => {
    const path = await makePdf(
      'non-ascii',
      [serviceReport({ name: 'Café – “Noël” Ünïcode 日本', items: [{ title: 'Ωmega ‘talk’ naïve', planned: 60, actual: 60 }] })],
      'Custom dates',
    );
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    const text = run('pdftotext', ['-layout', path, '-']);
    expect(text).toContain('Cafe - "Noel" Unicode ??');
    // The standard fonts draw the apostrophe as a right quote, which is how pdftotext reads it.
    expect(text).toMatch(/\?mega ['’]talk['’] naive/);
    expect(renderPages(path, 'non-ascii')).toBe(4);
  });

  it('compresses the drawing commands of a file larger than the host accepts', async () => {
    const request = { reports: [fortyItems], subtitle: 'Long period', now: NOW, locale: 'en-GB', branding: PLAIN };
    const plain = await makeReportPdf(request);
    const small = await makeReportPdf(request, undefined, plain.length - 1);
    expect(small.length).toBeLessThan(plain.length / 2);
    const path = join(dir, 'compressed.pdf');
    writeFileSync(path, small);
    expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    expect(Buffer.from(small).subarray(-5).toString('latin1')).toBe('%%EOF');
    const text = run('pdftotext', ['-layout', path, '-']);
    expect(text).toContain('Session 40');
    expect(text).toContain('Long period');
  });

  it('draws a logo instead of the name, and the name when the logo cannot be read', async () => {
    // A 2 × 1 PNG.
    const png =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DwHwyBDAA/8wP9tAlQvAAAAABJRU5ErkJggg==';
    const withLogo = await makePdf('logo', [serviceReport()], 'Logo', { ...PLAIN, logoDataUrl: png });
    const broken = await makePdf('broken-logo', [serviceReport()], 'Logo', { ...PLAIN, logoDataUrl: 'data:image/jpeg;base64,AAAA' });
    for (const path of [withLogo, broken]) expect(run('qpdf', ['--check', path])).toContain('No syntax or stream encoding errors');
    expect(run('pdfimages', ['-list', withLogo])).toMatch(/\n\s*1\s+0\s+image\s+2\s+1\s/);
    expect(run('pdftotext', [withLogo, '-'])).not.toContain("St Aidan's Parish");
    expect(run('pdftotext', [broken, '-'])).toContain("St Aidan's Parish");
  });
});

describe('service report CSV in LibreOffice', () => {
  it('imports guarded cells as text and numbers as numbers, evaluating nothing', () => {
    const csv = serviceReportCsv([
      serviceReport({
        name: '=SUM(A1)',
        items: [
          { title: '+1', planned: 100, actual: 40 },
          { title: '@x', planned: 100, actual: 160 },
          { title: 'Line "one"\nline two', planned: 60, actual: null, status: 'not-run' },
        ],
      }),
    ]);
    const csvPath = join(dir, 'service-report.csv');
    writeFileSync(csvPath, csv);
    const profile = mkdtempSync(join(tmpdir(), 'tavrelin-lo-profile-'));
    try {
      run('soffice', [
        `-env:UserInstallation=file://${profile}`,
        '--headless',
        '--convert-to',
        'fods',
        '--outdir',
        dir,
        csvPath,
      ]);
    } finally {
      execFileSync('rm', ['-rf', profile]);
    }
    const sheet = readFileSync(join(dir, 'service-report.fods'), 'utf8');
    expect(sheet).not.toContain('table:formula');
    expect(sheet).toContain('&apos;=SUM(A1)');
    expect(sheet).toContain('&apos;+1');
    expect(sheet).toContain('&apos;@x');
    expect(sheet).toMatch(/office:value-type="float" office:value="-60"/);
    expect(sheet).toMatch(/office:value-type="float" office:value="60"/);
  }, 120_000);
});
