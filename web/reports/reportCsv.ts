// The service report CSV: one row per item of every report, reports newest
// first and items in running order.

import { csvRows } from '../formats/csv';
import type { ServiceReport } from '../stores/live/liveModel';

export const REPORT_CSV_HEADER = [
  'Event date',
  'Programme',
  'Item',
  'Status',
  'Planned seconds',
  'Approved allocation seconds',
  'Actual seconds',
  'Variance seconds',
] as const;

function isoTimestamp(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}

/** Reports are written in the order given (the screen passes them newest first). */
export function serviceReportCsv(reports: readonly ServiceReport[]): string {
  const rows: (string | number)[][] = [[...REPORT_CSV_HEADER]];
  for (const report of reports) {
    const eventDate = isoTimestamp(report.actualStart);
    for (const item of report.items) {
      rows.push([
        eventDate,
        report.programmeName,
        item.title,
        item.status,
        item.plannedSeconds,
        item.allocatedSeconds,
        item.actualSeconds ?? '',
        item.actualSeconds === null ? '' : item.actualSeconds - item.plannedSeconds,
      ]);
    }
  }
  return csvRows(rows);
}
