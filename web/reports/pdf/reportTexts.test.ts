import { describe, expect, it } from 'vitest';
import { serviceReport } from '../reportFixtures';
import { summariseReports } from '../reportFigures';
import { assessActivity } from './activityPages';
import { managementNote } from './breakdownPages';
import { executiveDecision, executiveFindings } from './executivePage';

describe('executive findings and decision', () => {
  it('names the largest cumulative overrun and the largest saving, spelling as first written', () => {
    const reports = [
      serviceReport({ items: [{ title: 'Worship', planned: 600, actual: 700 }, { title: 'Notices', planned: 300, actual: 200 }] }),
      serviceReport({ items: [{ title: ' worship ', planned: 600, actual: 650 }, { title: 'Prayer', planned: 300, actual: 290 }] }),
    ];
    const summary = summariseReports(reports);
    expect(executiveFindings(reports, summary)).toEqual([
      'All planned programme items were concluded, so the timing comparison is decision-ready.',
      'Worship created the largest cumulative overrun: 2m 30s across 2 occurrences.',
      'Notices delivered the largest time saving: 1m 40s below plan in total.',
    ]);
    expect(executiveDecision(summary)).toBe(
      'Review repeat overruns before the next planning meeting and agree allocation changes with programme owners.',
    );
  });

  it('flags incomplete runs first and has fallbacks without overruns or savings', () => {
    const reports = [serviceReport({ items: [{ planned: 300, actual: 300 }, { planned: 300, actual: null }] })];
    const summary = summariseReports(reports);
    expect(executiveFindings(reports, summary)).toEqual([
      'Only 50% of planned programme items were concluded. Timing results are incomplete until all items are run or intentionally skipped.',
      'No completed programme item exceeded its planned allocation in this period.',
      'More completed events are needed to establish a reliable time-saving baseline.',
    ]);
    expect(executiveDecision(summary)).toMatch(/^Improve operator close-out/);
    const onPlan = [serviceReport({ items: [{ planned: 300, actual: 300 }] })];
    expect(executiveDecision(summariseReports(onPlan))).toMatch(/^Retain the current plan/);
  });
});

describe('management note', () => {
  it.each([
    [
      'incomplete',
      serviceReport({ items: [{ actual: 100 }, { actual: null }, { actual: null }] }),
      '2 planned items were not run. The apparent early finish is not a valid measure of schedule efficiency.',
    ],
    [
      'over plan',
      serviceReport({ items: [{ planned: 600, actual: 690 }] }),
      'The event finished 1m 30s over plan. Review the red rows before the next event.',
    ],
    [
      'within plan',
      serviceReport({ items: [{ planned: 600, actual: 540 }] }),
      'The full programme concluded 1m within plan. Preserve allocations that performed consistently.',
    ],
  ])('%s', (_name, report, text) => {
    expect(managementNote(report)).toBe(text);
  });
});

describe('activity assessment', () => {
  const activity = (occurrences: number, onTime: number, planned: number, actual: number) => ({
    title: 'Talk',
    occurrences,
    onTimeOccurrences: onTime,
    plannedSeconds: planned,
    actualSeconds: actual,
  });
  it.each([
    ['two runs, all on time', activity(2, 2, 600, 500), 'More data'],
    ['five runs, four on time', activity(5, 4, 1500, 1600), 'On track'],
    ['three runs mostly late', activity(3, 1, 900, 1000), 'Improve'],
    ['three runs, early on average', activity(3, 1, 900, 800), 'Variable'],
  ])('%s: %s', (_name, stats, text) => {
    expect(assessActivity(stats).text).toBe(text);
  });
});
