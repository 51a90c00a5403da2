// Service reports for tests and benchmarks: compact builders with sensible
// defaults, so a case states only what it is about.

import type { LiveItemStatus, ServiceReport, ServiceReportItem } from '../stores/live/liveModel';

export interface ItemSpec {
  title?: string;
  planned?: number;
  allocated?: number;
  actual?: number | null;
  status?: LiveItemStatus;
}

let counter = 0;

export function reportItem(spec: ItemSpec = {}): ServiceReportItem {
  counter += 1;
  const planned = spec.planned ?? 300;
  const actual = spec.actual === undefined ? planned : spec.actual;
  return {
    id: `lsi-fixture-${counter}`,
    title: spec.title ?? `Item ${counter}`,
    plannedSeconds: planned,
    allocatedSeconds: spec.allocated ?? planned,
    actualSeconds: actual,
    status: spec.status ?? (actual === null ? 'not-run' : 'completed'),
  };
}

export interface ReportSpec {
  name?: string;
  /** Epoch ms of the start. */
  start?: number;
  /** Seconds from start to end; the sum of the items' actual seconds by default. */
  ranSeconds?: number;
  scheduledStart?: number | null;
  items?: ItemSpec[];
}

export function serviceReport(spec: ReportSpec = {}): ServiceReport {
  counter += 1;
  const items = (spec.items ?? [{}, {}, {}]).map(reportItem);
  const start = spec.start ?? Date.UTC(2026, 2, 1, 10, 0, 0);
  const ran = spec.ranSeconds ?? items.reduce((total, item) => total + (item.actualSeconds ?? 0), 0);
  return {
    id: `ls-fixture-${counter}`,
    programmeId: `prg-fixture-${counter}`,
    programmeName: spec.name ?? `Sunday service ${counter}`,
    scheduledStart: spec.scheduledStart === undefined ? null : spec.scheduledStart,
    actualStart: start,
    actualEnd: start + ran * 1000,
    createdAt: start + ran * 1000,
    items,
  };
}

const ACTIVITY_TITLES = ['Welcome', 'Worship', 'Notices', 'Reading', 'Sermon', 'Prayer', 'Offering', 'Closing song'];

/** `count` weekly reports of `itemsEach` items with varied timings. */
export function manyReports(count: number, itemsEach: number, firstStart = Date.UTC(2026, 0, 4, 10)): ServiceReport[] {
  return Array.from({ length: count }, (_, r) =>
    serviceReport({
      name: `Service ${r + 1}`,
      start: firstStart + r * 7 * 86_400_000,
      items: Array.from({ length: itemsEach }, (_, i) => ({
        title: `${ACTIVITY_TITLES[i % ACTIVITY_TITLES.length]} ${Math.floor(i / ACTIVITY_TITLES.length) || ''}`.trim(),
        planned: 300 + (i % 5) * 60,
        actual: 300 + (i % 5) * 60 + (((r + i) % 7) - 3) * 20,
      })),
    }),
  );
}
