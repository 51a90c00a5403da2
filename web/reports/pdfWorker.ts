// The PDF worker: builds and brands a service report PDF off the page's
// thread, reporting progress per event, and hands the bytes back.

import { makeReportPdf, type ReportPdfRequest } from './pdf/reportPdfJob';

export type PdfWorkerMessage =
  | { type: 'progress'; done: number; total: number }
  | { type: 'done'; bytes: ArrayBuffer }
  | { type: 'failed' };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ReportPdfRequest>) => void) | null;
  postMessage(message: PdfWorkerMessage, transfer?: Transferable[]): void;
};

scope.onmessage = (event) => {
  makeReportPdf(event.data, (done, total) => scope.postMessage({ type: 'progress', done, total }))
    .then((bytes) => {
      const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
      scope.postMessage({ type: 'done', bytes: buffer }, [buffer]);
    })
    .catch((error: unknown) => {
      console.error('[Tavrelin] report PDF failed', error);
      scope.postMessage({ type: 'failed' });
    });
};
