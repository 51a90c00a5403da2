// The document readers shared by every import: Word text, the first
// worksheet of a workbook, and a PDF's text layer. Each reader is loaded
// only when a file of its kind is read; Word and Excel files are read in a
// worker (falling back to the page when a worker cannot start), PDFs by
// pdf.js, which parses in its own worker.

import type { SheetCell } from './programme/importRules';
import type { DocxText } from './programme/readers/docxReader';
import { runInWorker, WorkerUnavailable } from './programme/workers/workerProtocol';

async function inWorkerOrHere<R>(create: () => Worker, data: ArrayBuffer, here: (data: ArrayBuffer) => Promise<R>): Promise<R> {
  if (typeof Worker === 'undefined') return here(data);
  // The worker takes the buffer; keep a copy in case it cannot start.
  const copy = data.slice(0);
  try {
    return await runInWorker<R>(create, data);
  } catch (error) {
    if (!(error instanceof WorkerUnavailable)) throw error;
    console.warn('[Tavrelin] import worker unavailable, reading on the page', error.message);
    return here(copy);
  }
}

const docxWorker = () => new Worker(new URL('./programme/workers/docxWorker.ts', import.meta.url), { type: 'module' });
const xlsxWorker = () => new Worker(new URL('./programme/workers/xlsxWorker.ts', import.meta.url), { type: 'module' });

export const readDocxDocument = (data: ArrayBuffer): Promise<DocxText> =>
  inWorkerOrHere<DocxText>(docxWorker, data, async (d) => (await import('./programme/readers/docxReader')).readDocxText(d));

export const readFirstWorksheet = (data: ArrayBuffer): Promise<SheetCell[][]> =>
  inWorkerOrHere<SheetCell[][]>(xlsxWorker, data, async (d) => (await import('./programme/readers/xlsxReader')).readXlsxRows(d));

export async function readPdfDocument(data: ArrayBuffer, onPage?: (done: number, total: number) => void): Promise<string> {
  const { readPdfText } = await import('./programme/readers/pdfReader');
  return readPdfText(data, onPage);
}
