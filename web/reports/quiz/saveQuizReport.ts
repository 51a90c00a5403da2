// Exporting one completed quiz: inside the desktop host through the native
// Save As commands, in a plain browser as a download.

import { downloadBlob, fileNameOf } from '../../platform/download';
import { invokeNative, isInsideHost } from '../../platform/native';
import type { QuizHistoryEntry } from '../../stores/quiz/quizHistory';

export const QUIZ_REPORT_FAILED = 'Tavrelin could not export that quiz report. Please try again.';

/** The status line to show ('' after a cancelled CSV Save As). */
export async function exportQuizReport(entry: QuizHistoryEntry, kind: 'csv' | 'pdf', insideHost: () => boolean = isInsideHost): Promise<string> {
  try {
    if (kind === 'csv') {
      const { quizReportCsv } = await import('./quizReportCsv');
      const content = quizReportCsv(entry);
      if (insideHost()) {
        const path = await invokeNative<unknown>('save_quiz_report', { content });
        return typeof path === 'string' && path !== '' ? `CSV saved: ${fileNameOf(path)}` : '';
      }
      downloadBlob(new Blob([content], { type: 'text/csv;charset=utf-8' }), 'Tavrelin-quiz-report.csv');
      return 'CSV report downloaded.';
    }
    const { quizReportPdf } = await import('./quizReportPdf');
    const bytes = await quizReportPdf(entry);
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_quiz_report_pdf', { bytes: Array.from(bytes) });
      return typeof path === 'string' && path !== '' ? `PDF saved: ${fileNameOf(path)}` : 'PDF save cancelled.';
    }
    downloadBlob(new Blob([bytes as BlobPart], { type: 'application/pdf' }), 'Tavrelin-quiz-report.pdf');
    return 'PDF report downloaded.';
  } catch (error) {
    console.error('[Tavrelin] quiz report export failed', error);
    throw new Error(QUIZ_REPORT_FAILED);
  }
}
