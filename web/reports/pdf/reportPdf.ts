// Builds the service report PDF for a list of reports: the executive page,
// time allocation, activity performance and each event's breakdown.

import type { ServiceReport } from '../../stores/live/liveModel';
import { activityStats, summariseReports } from '../reportFigures';
import { buildActivityPages } from './activityPages';
import { buildAllocationPage } from './allocationPage';
import { buildBreakdownPages } from './breakdownPages';
import { buildExecutivePage } from './executivePage';
import { writePlainPdf } from './pdfFile';
import type { PdfPage } from './pdfPage';
import { drawPageFooter } from './reportStyle';

export interface ReportPdfOptions {
  subtitle: string;
  /** The moment the PDF is made. */
  now: number;
  /** Locale for dates; the user's own by default. */
  locale?: string;
  /** Called after each event's pages are drawn. */
  onProgress?: (done: number, total: number) => void;
}

export function reportPdfPages(reports: readonly ServiceReport[], options: ReportPdfOptions): PdfPage[] {
  const dateTime = new Intl.DateTimeFormat(options.locale, { dateStyle: 'medium', timeStyle: 'short' });
  const shortDate = new Intl.DateTimeFormat(options.locale, { day: '2-digit', month: 'short' });
  const formatInstant = (ms: number) => (Number.isFinite(ms) ? dateTime.format(new Date(ms)) : '-');
  const activities = activityStats(reports);
  const pages: PdfPage[] = [
    buildExecutivePage({
      reports,
      summary: summariseReports(reports),
      subtitle: options.subtitle,
      generated: formatInstant(options.now),
      shortDate: (ms) => (Number.isFinite(ms) ? shortDate.format(new Date(ms)) : '-'),
    }),
    buildAllocationPage(activities),
    ...buildActivityPages(activities),
  ];
  reports.forEach((report, index) => {
    pages.push(...buildBreakdownPages(report, formatInstant(report.actualStart)));
    options.onProgress?.(index + 1, reports.length);
  });
  pages.forEach((page, index) => drawPageFooter(page, index + 1, pages.length));
  return pages;
}

/** The unbranded PDF file. */
export function writeReportPdf(reports: readonly ServiceReport[], options: ReportPdfOptions): Uint8Array {
  return writePlainPdf(reportPdfPages(reports, options).map((page) => page.bytes()));
}
