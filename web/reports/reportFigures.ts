// Figures computed from service reports: per event, for a list of events,
// and per activity (items grouped by title). Pure functions.

import type { ServiceReport, ServiceReportItem } from '../stores/live/liveModel';

export interface ReportFigures {
  plannedSeconds: number;
  actualSeconds: number;
  /** Positive = finished later than planned. */
  varianceSeconds: number;
  /** Per cent of items run or intentionally skipped. */
  completion: number;
}

const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);

const isConcluded = (item: ServiceReportItem) => item.actualSeconds !== null || item.status === 'skipped';

export function reportFigures(report: ServiceReport): ReportFigures {
  const plannedSeconds = sum(report.items.map((item) => item.plannedSeconds));
  const actualSeconds = Math.max(0, Math.round((report.actualEnd - report.actualStart) / 1000));
  const varianceSeconds =
    report.scheduledStart === null
      ? actualSeconds - plannedSeconds
      : Math.round((report.actualEnd - (report.scheduledStart + plannedSeconds * 1000)) / 1000);
  const completion =
    report.items.length === 0 ? 0 : Math.round((100 * report.items.filter(isConcluded).length) / report.items.length);
  return { plannedSeconds, actualSeconds, varianceSeconds, completion };
}

export interface ReportSummary {
  services: number;
  onTimeServices: number;
  onTimeRate: number;
  totalVarianceSeconds: number;
  averageVarianceSeconds: number;
  timeRecoveredSeconds: number;
  exceededItems: number;
  skippedItems: number;
  /** Mean completion of the events, rounded; 0 without events. */
  averageCompletion: number;
}

export function summariseReports(reports: readonly ServiceReport[]): ReportSummary {
  const figures = reports.map(reportFigures);
  const items = reports.flatMap((report) => report.items);
  const services = reports.length;
  const onTimeServices = figures.filter((f) => f.completion === 100 && f.varianceSeconds <= 0).length;
  const totalVarianceSeconds = sum(figures.map((f) => f.varianceSeconds));
  return {
    services,
    onTimeServices,
    onTimeRate: services === 0 ? 0 : Math.round((100 * onTimeServices) / services),
    totalVarianceSeconds,
    averageVarianceSeconds: services === 0 ? 0 : Math.round(totalVarianceSeconds / services),
    timeRecoveredSeconds: sum(items.map((item) => Math.max(0, item.plannedSeconds - item.allocatedSeconds))),
    exceededItems: items.filter((item) => item.actualSeconds !== null && item.actualSeconds > item.plannedSeconds).length,
    skippedItems: items.filter((item) => item.status === 'skipped').length,
    averageCompletion: services === 0 ? 0 : Math.round(sum(figures.map((f) => f.completion)) / services),
  };
}

export interface ActivityStats {
  /** The first spelling met. */
  title: string;
  occurrences: number;
  plannedSeconds: number;
  actualSeconds: number;
  /** Occurrences whose actual time was not above the plan. */
  onTimeOccurrences: number;
}

/** Items that were run, grouped by title (trimmed, case ignored), largest actual total first. */
export function activityStats(reports: readonly ServiceReport[]): ActivityStats[] {
  const groups = new Map<string, ActivityStats>();
  for (const report of reports) {
    for (const item of report.items) {
      if (item.actualSeconds === null) continue;
      const key = item.title.trim().toLowerCase();
      let group = groups.get(key);
      if (!group) {
        group = { title: item.title, occurrences: 0, plannedSeconds: 0, actualSeconds: 0, onTimeOccurrences: 0 };
        groups.set(key, group);
      }
      group.occurrences += 1;
      group.plannedSeconds += item.plannedSeconds;
      group.actualSeconds += item.actualSeconds;
      if (item.actualSeconds <= item.plannedSeconds) group.onTimeOccurrences += 1;
    }
  }
  return [...groups.values()].sort((a, b) => b.actualSeconds - a.actualSeconds);
}

export interface VarianceGroup {
  title: string;
  occurrences: number;
  varianceSeconds: number;
}

/** Item variances (actual − planned) summed per title, largest overrun first. */
export function varianceByTitle(reports: readonly ServiceReport[]): VarianceGroup[] {
  return activityStats(reports)
    .map((group) => ({
      title: group.title,
      occurrences: group.occurrences,
      varianceSeconds: group.actualSeconds - group.plannedSeconds,
    }))
    .sort((a, b) => b.varianceSeconds - a.varianceSeconds);
}
