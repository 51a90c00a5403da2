// Asks the PDF worker for a service report PDF. The worker is one of the
// app's own files, so the app's content policy allows it; pdf-lib is only
// loaded with it, when a PDF is made.

import type { PdfProgress, ReportPdfRequest } from './pdf/reportPdfJob';
import type { PdfWorkerMessage } from './pdfWorker';

export function requestReportPdf(request: ReportPdfRequest, onProgress?: PdfProgress): Promise<Uint8Array> {
  if (typeof Worker === 'undefined') {
    return import('./pdf/reportPdfJob').then(({ makeReportPdf }) => makeReportPdf(request, onProgress));
  }
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./pdfWorker.ts', import.meta.url), { type: 'module' });
    const finish = () => worker.terminate();
    worker.onmessage = (event: MessageEvent<PdfWorkerMessage>) => {
      const message = event.data;
      if (message.type === 'progress') {
        onProgress?.(message.done, message.total);
      } else if (message.type === 'done') {
        finish();
        resolve(new Uint8Array(message.bytes));
      } else {
        finish();
        reject(new Error('report PDF failed'));
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      reject(new Error('report PDF worker failed'));
    };
    worker.postMessage(request);
  });
}
