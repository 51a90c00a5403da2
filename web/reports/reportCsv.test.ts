import { describe, expect, it } from 'vitest';
import { serviceReportCsv } from './reportCsv';
import { serviceReport } from './reportFixtures';

const HEADER =
  '"Event date","Programme","Item","Status","Planned seconds","Approved allocation seconds","Actual seconds","Variance seconds"';

describe('service report CSV', () => {
  it('writes one quoted row per item with ISO times, CRLF and no final line break', () => {
    const report = serviceReport({
      name: 'Evening "Praise"\nNight',
      start: Date.UTC(2026, 2, 1, 18, 30, 5, 250),
      items: [
        { title: 'Welcome', planned: 300, allocated: 240, actual: 250 },
        { title: 'Sermon', planned: 1800, actual: null, status: 'not-run' },
      ],
    });
    const csv = serviceReportCsv([report]);
    expect(csv.split('\r\n')).toEqual([
      HEADER,
      '"2026-03-01T18:30:05.250Z","Evening ""Praise""\nNight","Welcome","completed","300","240","250","-50"',
      '"2026-03-01T18:30:05.250Z","Evening ""Praise""\nNight","Sermon","not-run","1800","1800","",""',
    ]);
    expect(csv.endsWith('\n')).toBe(false);
  });

  it.each([
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['+1', `"'+1"`],
    ['-2', `"'-2"`],
    ['@x', `"'@x"`],
    ['Plain', '"Plain"'],
  ])('guards the text %s as %s while numbers stay numbers', (title, cell) => {
    const csv = serviceReportCsv([serviceReport({ name: title, items: [{ title, planned: 100, actual: 40 }] })]);
    const row = csv.split('\r\n')[1];
    expect(row).toContain(`,${cell},${cell},`);
    expect(row.endsWith(',"100","100","40","-60"')).toBe(true);
  });

  it('starts with the header the host checks and writes reports in the given order', () => {
    const older = serviceReport({ name: 'Older', start: Date.UTC(2026, 0, 1), items: [{}] });
    const newer = serviceReport({ name: 'Newer', start: Date.UTC(2026, 1, 1), items: [{}] });
    const lines = serviceReportCsv([newer, older]).split('\r\n');
    expect(lines[0].startsWith('"Event date","Programme","Item","Status"')).toBe(true);
    expect(lines.slice(1).map((line) => line.split(',')[1])).toEqual(['"Newer"', '"Older"']);
  });
});
