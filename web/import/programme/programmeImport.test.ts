// @vitest-environment node
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import ExcelJS from 'exceljs';
import { GlobalWorkerOptions } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { makeDocx, makeImageOnlyPdf, makePdf, makeXlsx } from './documentFixtures';
import { importProgrammeFile } from './programmeImport';

const require = createRequire(import.meta.url);

beforeAll(() => {
  // In Node pdf.js runs its worker in-process, loading it from the package.
  GlobalWorkerOptions.workerSrc = pathToFileURL(require.resolve('pdfjs-dist/legacy/build/pdf.worker.min.mjs')).href;
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const fileOf = (bytes: Uint8Array | ArrayBuffer, name: string) => new File([bytes as BlobPart], name);

const docx = makeDocx;
const xlsx = (rows: unknown[][]) => makeXlsx(rows);
const pdf = makePdf;

describe('reading documents', () => {
  it('reads a Word document line by line', async () => {
    const bytes = await docx(['Running order', '1. Welcome - 5', '2) Worship | 20 min', 'Sermon (30)', 'Announcements']);
    const result = await importProgrammeFile(fileOf(bytes, 'Sunday_Service.docx'));
    expect(result.name).toBe('Sunday Service');
    expect(result.items.map((i) => [i.title, i.durationSeconds])).toEqual([
      ['Welcome', 300],
      ['Worship', 1200],
      ['Sermon', 1800],
      ['Announcements', 300],
    ]);
    expect(result.warnings).toEqual(['Set a duration for “Announcements”.']);
  });

  it('reads the first worksheet of a workbook, with time cells as day fractions and formula titles as text', async () => {
    const data = await xlsx([
      ['Segment', 'Length', 'Notes'],
      ['Keynote', 0.0208333, 'Main hall'],
      ['=HYPERLINK("http://x","Click")', 45, null],
      [{ formula: '"Q"&"A"', result: 'Q and A' }, '1h 30m', { richText: [{ text: 'Room ' }, { text: 'B' }] }],
    ]);
    const result = await importProgrammeFile(fileOf(data, 'conference.xlsx'));
    expect(result.items).toEqual([
      { title: 'Keynote', durationSeconds: 1800, notes: 'Main hall' },
      { title: '=HYPERLINK("http://x","Click")', durationSeconds: 2700, notes: '' },
      { title: 'Q and A', durationSeconds: 5400, notes: 'Room B' },
    ]);
    expect(result.warnings).toEqual([]);
  });

  it('reads a time-formatted cell as its time of day', async () => {
    const workbook = new ExcelJS.Workbook();
    const sheet = workbook.addWorksheet('S');
    sheet.addRow(['Item', 'Duration']);
    sheet.addRow(['Break', 0.25 / 24]);
    sheet.getCell('B2').numFmt = 'h:mm';
    const result = await importProgrammeFile(fileOf((await workbook.xlsx.writeBuffer()) as ArrayBuffer, 'b.xlsx'));
    expect(result.items[0].durationSeconds).toBe(900);
  });

  it('caps a 10,000-row sheet at 150 items with the warning first', async () => {
    const rows: unknown[][] = [['Item', 'Duration']];
    for (let i = 0; i < 10_000; i += 1) rows.push([`Row ${i}`, i % 2 === 0 ? 5 : 'n/a']);
    const result = await importProgrammeFile(fileOf(await xlsx(rows), 'huge.xlsx'));
    expect(result.items).toHaveLength(150);
    expect(result.warnings[0]).toBe('Only the first 150 items were imported.');
    expect(result.warnings.length).toBeLessThanOrEqual(8);
  }, 30_000);

  it('reads the text layer of a PDF across pages', async () => {
    const bytes = await pdf([['Schedule:', '10:30 am', 'Welcome - 5'], ['Offering [1:30]', 'Prayer - Opening remarks - 10 min']]);
    const result = await importProgrammeFile(fileOf(bytes, 'order.pdf'));
    expect(result.items.map((i) => [i.title, i.durationSeconds])).toEqual([
      ['Welcome', 300],
      ['Offering', 90],
      ['Prayer - Opening remarks', 600],
    ]);
  });

  it.each([
    ['a PDF of images only', async () => fileOf(await makeImageOnlyPdf(), 'scan.pdf'), 'This PDF contains no selectable text. Use the Word or Excel version instead.'],
    ['a corrupt zip named .docx', async () => fileOf(new TextEncoder().encode('PK\u0003\u0004 not really a zip'), 'broken.docx'), 'This document could not be imported.'],
    ['a text file named .xlsx', async () => fileOf(new TextEncoder().encode('Item,Duration'), 'sheet.xlsx'), 'This document could not be imported.'],
    ['garbage named .pdf', async () => fileOf(new TextEncoder().encode('%PDF-1.4 garbage'), 'bad.pdf'), 'This document could not be imported.'],
    ['a document without items', async () => fileOf(await docx(['Schedule', '09:00', 'x']), 'empty.docx'), 'No programme items could be found in this document.'],
    ['a 16 MB file', async () => fileOf(new Uint8Array(16 * 1024 * 1024), 'big.pdf'), 'Choose a file smaller than 15 MB.'],
    ['a text file', async () => fileOf(new TextEncoder().encode('Welcome - 5'), 'order.txt'), 'Choose a Word (.docx), Excel (.xlsx), or text-based PDF file.'],
  ])('refuses %s with a clear message', async (_name, make, message) => {
    await expect(importProgrammeFile(await make())).rejects.toThrow(message);
  });
});
