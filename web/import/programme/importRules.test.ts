import { describe, expect, it } from 'vitest';
import {
  checkImportFile,
  finishImport,
  importReviewMessage,
  joinPdfPage,
  programmeNameFromFile,
  readDuration,
  readRunningOrderText,
  readSheetRows,
} from './importRules';

describe('duration reading', () => {
  it.each([
    [0.0208333, 1800],
    [45, 2700],
    [1, 60],
    [0, 0],
    ['1h 30m', 5400],
    ['1.5 hours', 5400],
    ['90 secs', 90],
    ['2 hrs 5 mins 30 s', 7530],
    ['20', 1200],
    ['1:30', 90],
    ['1:30:00', 5400],
    ['\u00a0 10 min ', 600],
    ['', null],
    ['soon', null],
    ['1::30', null],
    [Number.NaN, null],
    [-3, null],
  ] as const)('%j gives %j', (value, seconds) => expect(readDuration(value)).toBe(seconds));
});

describe('running-order text', () => {
  it('reads the example lines without warnings', () => {
    const text = ['1. Welcome - 5', '2) Worship | 20 min', 'Sermon (30)', 'Offering [1:30]', 'Prayer - Opening remarks - 10 min', '• Blessing – 2', 'Reading — 1h'].join('\n');
    expect(readRunningOrderText(text)).toEqual({
      items: [
        { title: 'Welcome', durationSeconds: 300, notes: '' },
        { title: 'Worship', durationSeconds: 1200, notes: '' },
        { title: 'Sermon', durationSeconds: 1800, notes: '' },
        { title: 'Offering', durationSeconds: 90, notes: '' },
        { title: 'Prayer - Opening remarks', durationSeconds: 600, notes: '' },
        { title: 'Blessing', durationSeconds: 120, notes: '' },
        { title: 'Reading', durationSeconds: 3600, notes: '' },
      ],
      warnings: [],
    });
  });

  it.each([
    ['Schedule:', []],
    ['RUNNING ORDER -', []],
    ['Start time', []],
    ['10:30 am', []],
    ['9.15', []],
    ['x', []],
    ['   ', []],
    ['Announcements', [['Announcements', 300]]],
    ['- 12:00 Lunch', [['12:00 Lunch', 300]]],
  ] as const)('line %j gives %j', (line, expected) => {
    expect(readRunningOrderText(line).items.map((i) => [i.title, i.durationSeconds])).toEqual(expected);
  });

  it('warns with the line cut to 55 characters, and ignores lines over 160', () => {
    const long = 'A'.repeat(60);
    const result = readRunningOrderText(`${long}\nAnnouncements\n${'B'.repeat(161)}`);
    expect(result.warnings).toEqual([`Set a duration for “${'A'.repeat(55)}…”.`, 'Set a duration for “Announcements”.']);
    expect(result.items).toHaveLength(2);
  });
});

describe('spreadsheet rows', () => {
  it('finds the columns by their header words, below leading rows', () => {
    const rows = [
      ['Conference day', null, null],
      ['Segment', 'Length', 'Notes'],
      ['Keynote', 0.0208333, 'Main hall'],
      ['Panel', 45, null],
      [null, 10, 'no title: skipped'],
      ['Lunch', 'later', ''],
    ];
    expect(readSheetRows(rows)).toEqual({
      items: [
        { title: 'Keynote', durationSeconds: 1800, notes: 'Main hall' },
        { title: 'Panel', durationSeconds: 2700, notes: '' },
        { title: 'Lunch', durationSeconds: 300, notes: '' },
      ],
      warnings: ['Set a duration for “Lunch”.'],
    });
  });

  it('without header words reads column 0 from the first row, each with a warning', () => {
    const result = readSheetRows([['Doors', 5], ['Show', 60]]);
    expect(result.items.map((i) => [i.title, i.durationSeconds])).toEqual([['Doors', 300], ['Show', 300]]);
    expect(result.warnings).toEqual(['Set a duration for “Doors”.', 'Set a duration for “Show”.']);
  });

  it('takes the first matching header cell from the left and an empty sheet gives nothing', () => {
    const result = readSheetRows([['Time', 'Event', 'Duration', 'Item'], ['18:00', 'Doors', '10', 'x']]);
    // "Time" is the first duration word (18:00 read as M:SS); "Event" the first title word.
    expect(result.items).toEqual([{ title: 'Doors', durationSeconds: 1080, notes: '' }]);
    expect(readSheetRows([])).toEqual({ items: [], warnings: [] });
  });
});

describe('finishing an import', () => {
  it.each([
    ['Sunday_Running-Order.DOCX', 'Sunday Running Order'],
    ['__--.pdf', 'Imported Programme'],
    ['gala.final.xlsx', 'gala.final'],
  ])('names %j as %j', (file, name) => expect(programmeNameFromFile(file)).toBe(name));

  it.each([
    ['order.txt', 100, 'Choose a Word (.docx), Excel (.xlsx), or text-based PDF file.'],
    ['docx', 100, 'Choose a Word (.docx), Excel (.xlsx), or text-based PDF file.'],
    ['big.PDF', 16 * 1024 * 1024, 'Choose a file smaller than 15 MB.'],
    ['ok.pdf', 15_728_640, null],
  ])('checks %j of %i bytes', (name, size, error) => expect(checkImportFile(name, size)).toBe(error));

  it('caps at 150 items with one warning first, deduplicates and keeps 8 warnings', () => {
    const items = Array.from({ length: 200 }, (_, i) => ({ title: ` Item\u00a0 ${i} `, durationSeconds: 60, notes: '' }));
    const warnings = ['w1', 'w1', 'w2', 'w3', 'w4', 'w5', 'w6', 'w7', 'w8', 'w9'];
    const result = finishImport('order.docx', { items: [{ title: '  ', durationSeconds: 1, notes: '' }, ...items], warnings });
    expect(result.items).toHaveLength(150);
    expect(result.items[0].title).toBe('Item 0');
    expect(result.warnings).toEqual(['Only the first 150 items were imported.', 'w1', 'w2', 'w3', 'w4', 'w5', 'w6', 'w7']);
  });

  it('fails when nothing is left', () => {
    expect(() => finishImport('a.pdf', { items: [{ title: ' ', durationSeconds: 1, notes: '' }], warnings: [] })).toThrow('No programme items could be found in this document.');
  });

  it('builds the review message', () => {
    expect(importReviewMessage(['A', 'B'])).toBe('Programme imported as a draft.\n\nPlease review:\n• A\n• B');
  });

  it('joins PDF text pieces into lines', () => {
    expect(joinPdfPage([{ str: 'Welcome', hasEOL: false }, { str: '- 5', hasEOL: true }, { str: 'Talk (30)' }])).toBe('Welcome - 5 \nTalk (30) ');
    expect(joinPdfPage([{ str: 'Only', hasEOL: true }, { str: ' ' }])).toBe('Only ');
  });
});
