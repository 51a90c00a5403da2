// Saving service reports: inside the desktop host the native side writes
// the CSV to Downloads and asks where to put a PDF; in a plain browser both
// are downloaded.

import { downloadBlob, fileNameOf } from '../platform/download';
import { invokeNative, isInsideHost } from '../platform/native';

export const CSV_FAILED = 'Tavrelin could not download the report. Please try again.';
export const PDF_FAILED = 'Tavrelin could not download the PDF report. Please try again.';

export interface SaveOutcome {
  ok: boolean;
  message: string;
}

export async function saveReportCsv(content: string, insideHost: () => boolean = isInsideHost): Promise<SaveOutcome> {
  try {
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_service_report', { content });
      if (typeof path !== 'string' || path === '') return { ok: false, message: CSV_FAILED };
      return { ok: true, message: `Saved in Downloads: ${fileNameOf(path)}` };
    }
    downloadBlob(new Blob([content], { type: 'text/csv;charset=utf-8' }), 'Tavrelin-event-report.csv');
    return { ok: true, message: 'Event report downloaded.' };
  } catch (error) {
    console.error('[Tavrelin] service report CSV failed', error);
    return { ok: false, message: CSV_FAILED };
  }
}

/** `singleService`: one event's PDF rather than the period summary. */
export async function saveReportPdf(
  bytes: Uint8Array,
  singleService: boolean,
  insideHost: () => boolean = isInsideHost,
): Promise<SaveOutcome> {
  try {
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_service_report_pdf', { bytes: Array.from(bytes), singleService });
      if (path === null || path === undefined) return { ok: true, message: 'PDF save cancelled.' };
      if (typeof path !== 'string' || path === '') return { ok: false, message: PDF_FAILED };
      return { ok: true, message: `PDF saved: ${fileNameOf(path)}` };
    }
    const name = singleService ? 'Tavrelin-event-report.pdf' : 'Tavrelin-event-summary.pdf';
    downloadBlob(new Blob([bytes as BlobPart], { type: 'application/pdf' }), name);
    return { ok: true, message: 'PDF report downloaded.' };
  } catch (error) {
    console.error('[Tavrelin] service report PDF failed', error);
    return { ok: false, message: PDF_FAILED };
  }
}
