import { describe, expect, it } from 'vitest';
import { reportFigures, summariseReports, activityStats } from './reportFigures';
import { serviceReport } from './reportFixtures';
import { customPeriodError, periodSubtitle, reportsInPeriod } from './reportPeriod';

const T0 = Date.UTC(2026, 2, 1, 10, 0, 0);
const MIN = 60_000;

// One item planned 30 minutes; the run starts 10 minutes after its schedule
// and lasts exactly the plan.
const lateStart = (scheduled: boolean) =>
  serviceReport({
    start: T0 + 10 * MIN,
    scheduledStart: scheduled ? T0 : null,
    items: [{ planned: 1800, actual: 1800 }],
  });

describe('figures of one report', () => {
  it.each([
    ['late start against the schedule', lateStart(true), { planned: 1800, actual: 1800, variance: 600, completion: 100 }],
    ['late start without a schedule', lateStart(false), { planned: 1800, actual: 1800, variance: 0, completion: 100 }],
    [
      'completed, skipped and not run',
      serviceReport({
        items: [
          { planned: 300, actual: 320 },
          { planned: 300, actual: null, status: 'skipped' },
          { planned: 300, actual: null, status: 'not-run' },
        ],
      }),
      { planned: 900, actual: 320, variance: -580, completion: 67 },
    ],
    ['no items', serviceReport({ items: [], ranSeconds: 50 }), { planned: 0, actual: 50, variance: 50, completion: 0 }],
    [
      'end before start counts no time',
      { ...serviceReport({ items: [{ planned: 60 }] }), actualEnd: T0 - 5000 },
      { planned: 60, actual: 0, variance: -60, completion: 100 },
    ],
  ])('%s', (_name, report, expected) => {
    const figures = reportFigures(report);
    expect({
      planned: figures.plannedSeconds,
      actual: figures.actualSeconds,
      variance: figures.varianceSeconds,
      completion: figures.completion,
    }).toEqual(expected);
  });

  it('rounds the variance against the schedule to whole seconds', () => {
    const report = { ...serviceReport({ scheduledStart: T0, items: [{ planned: 60, actual: 60 }] }) };
    report.actualEnd = T0 + 60_000 + 1_600; // 1.6 s after the planned finish
    expect(reportFigures(report).varianceSeconds).toBe(2);
  });
});

describe('summary of reports', () => {
  it('counts only complete runs as on time: a 90 % early run is not', () => {
    const earlyButIncomplete = serviceReport({
      items: [...Array.from({ length: 9 }, () => ({ planned: 300, actual: 200 })), { planned: 300, actual: null }],
    });
    const onPlan = serviceReport({ items: [{ planned: 300, actual: 300 }] });
    const late = serviceReport({ items: [{ planned: 300, actual: 420 }] });
    expect(reportFigures(earlyButIncomplete).completion).toBe(90);
    expect(reportFigures(earlyButIncomplete).varianceSeconds).toBeLessThan(0);
    const summary = summariseReports([earlyButIncomplete, onPlan, late]);
    expect(summary).toMatchObject({ services: 3, onTimeServices: 1, onTimeRate: 33, exceededItems: 1 });
    expect(summary.totalVarianceSeconds).toBe(-1200 + 0 + 120);
    expect(summary.averageVarianceSeconds).toBe(-360);
    expect(summary.averageCompletion).toBe(97);
  });

  it('counts time recovered through allocation cuts and skipped items', () => {
    const report = serviceReport({
      items: [
        { planned: 600, allocated: 420, actual: 430 },
        { planned: 300, allocated: 360, actual: 300 },
        { planned: 300, allocated: 0, actual: null, status: 'skipped' },
      ],
    });
    expect(summariseReports([report])).toMatchObject({ timeRecoveredSeconds: 480, skippedItems: 1, exceededItems: 0 });
  });

  it('gives zeros for no reports', () => {
    expect(summariseReports([])).toEqual({
      services: 0,
      onTimeServices: 0,
      onTimeRate: 0,
      totalVarianceSeconds: 0,
      averageVarianceSeconds: 0,
      timeRecoveredSeconds: 0,
      exceededItems: 0,
      skippedItems: 0,
      averageCompletion: 0,
    });
  });
});

describe('activity statistics', () => {
  it('groups run items by trimmed, lower-cased title, keeps the first spelling and orders by actual time', () => {
    const reports = [
      serviceReport({ items: [{ title: 'Worship ', planned: 600, actual: 700 }, { title: 'Notices', planned: 120, actual: 100 }] }),
      serviceReport({ items: [{ title: 'worship', planned: 600, actual: 500 }, { title: 'Notices', planned: 120, actual: null }] }),
    ];
    expect(activityStats(reports)).toEqual([
      { title: 'Worship ', occurrences: 2, plannedSeconds: 1200, actualSeconds: 1200, onTimeOccurrences: 1 },
      { title: 'Notices', occurrences: 1, plannedSeconds: 120, actualSeconds: 100, onTimeOccurrences: 1 },
    ]);
  });
});

describe('reporting period', () => {
  const now = new Date(2026, 2, 31, 12, 0, 0).getTime();
  const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) => new Date(y, m - 1, d, h, min, s, ms).getTime();
  const reports = [
    serviceReport({ name: 'Eight days ago', start: now - 8 * 86_400_000 }),
    serviceReport({ name: 'Yesterday', start: now - 86_400_000 }),
    serviceReport({ name: 'Day start', start: at(2026, 3, 10) }),
    serviceReport({ name: 'Day end', start: at(2026, 3, 12, 23, 59, 59, 999) }),
    serviceReport({ name: 'Next day', start: at(2026, 3, 13) }),
    serviceReport({ name: 'Long ago', start: at(2025, 1, 1) }),
  ];
  const names = (period: Parameters<typeof reportsInPeriod>[1]) => reportsInPeriod(reports, period, now).map((r) => r.programmeName);

  it.each([
    ['last 7 days', { kind: 'days', days: 7 } as const, ['Yesterday']],
    ['last 30 days', { kind: 'days', days: 30 } as const, ['Yesterday', 'Eight days ago', 'Next day', 'Day end', 'Day start']],
    ['custom local days, inclusive', { kind: 'custom', from: '2026-03-10', to: '2026-03-12' } as const, ['Day end', 'Day start']],
    ['custom without a start', { kind: 'custom', from: '', to: '2026-03-10' } as const, ['Day start', 'Long ago']],
    ['custom without an end', { kind: 'custom', from: '2026-03-13', to: '' } as const, ['Yesterday', 'Eight days ago', 'Next day']],
  ])('%s, newest first', (_name, period, expected) => {
    expect(names(period)).toEqual(expected);
  });

  it('keeps every report for all time, newest first', () => {
    expect(names({ kind: 'all' })).toHaveLength(reports.length);
    expect(names({ kind: 'all' }).at(-1)).toBe('Long ago');
  });

  it.each([
    [{ kind: 'custom', from: '2026-03-10', to: '' } as const, 'missing'],
    [{ kind: 'custom', from: '2026-03-12', to: '2026-03-10' } as const, 'order'],
    [{ kind: 'custom', from: '2026-03-10', to: '2026-03-10' } as const, null],
    [{ kind: 'days', days: 7 } as const, null],
  ])('custom period check %j gives %s', (period, error) => {
    expect(customPeriodError(period)).toBe(error);
  });

  it.each([
    [{ kind: 'all' } as const, 'All completed events'],
    [{ kind: 'days', days: 30 } as const, 'Last 30 days'],
    [{ kind: 'custom', from: '2026-03-10', to: '' } as const, '10 Mar 2026 to Today'],
    [{ kind: 'custom', from: '', to: '2026-03-12' } as const, 'Beginning to 12 Mar 2026'],
  ])('subtitle of %j', (period, text) => {
    expect(periodSubtitle(period)).toBe(text);
  });
});
