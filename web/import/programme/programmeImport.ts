// Turns a chosen file into the name, items and warnings of a draft
// programme. Each reader is loaded only when a file of its kind is read;
// Word and Excel files are read in a worker (falling back to the page when
// a worker cannot start), PDFs by pdf.js, which parses in its own worker.

import type { DocxText } from './readers/docxReader';
import {
  checkImportFile,
  finishImport,
  IMPORT_TEXTS,
  ImportError,
  importKind,
  readRunningOrderText,
  readSheetRows,
  type ImportResult,
  type SheetCell,
} from './importRules';
import { ReaderFailed, runInWorker, WorkerUnavailable } from './workers/workerProtocol';

export interface ImportProgress {
  /** 0 to 1 when the reader can tell, otherwise null. */
  fraction: number | null;
  /** A short status line, e.g. "Reading page 3 of 40…". */
  label: string;
}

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

const docxWorker = () => new Worker(new URL('./workers/docxWorker.ts', import.meta.url), { type: 'module' });
const xlsxWorker = () => new Worker(new URL('./workers/xlsxWorker.ts', import.meta.url), { type: 'module' });

async function readByKind(kind: 'docx' | 'xlsx' | 'pdf', data: ArrayBuffer, progress: (p: ImportProgress) => void) {
  if (kind === 'docx') {
    progress({ fraction: null, label: 'Reading document…' });
    const doc = await inWorkerOrHere<DocxText>(docxWorker, data, async (d) => (await import('./readers/docxReader')).readDocxText(d));
    const read = readRunningOrderText(doc.text);
    return { items: read.items, warnings: [...doc.messages, ...read.warnings] };
  }
  if (kind === 'xlsx') {
    progress({ fraction: null, label: 'Reading workbook…' });
    const rows = await inWorkerOrHere<SheetCell[][]>(xlsxWorker, data, async (d) => (await import('./readers/xlsxReader')).readXlsxRows(d));
    return readSheetRows(rows);
  }
  progress({ fraction: 0, label: 'Reading PDF…' });
  const { readPdfText } = await import('./readers/pdfReader');
  const text = await readPdfText(data, (done, total) => progress({ fraction: done / total, label: `Reading page ${done} of ${total}…` }));
  if (text.trim() === '') throw new ImportError(IMPORT_TEXTS.noPdfText);
  return readRunningOrderText(text);
}

/**
 * Reads a .docx, .xlsx or text-layer .pdf into a programme draft. Every
 * failure is an ImportError whose message can be shown as it is.
 */
export async function importProgrammeFile(file: File, onProgress: (p: ImportProgress) => void = () => {}): Promise<ImportResult> {
  const refusal = checkImportFile(file.name, file.size);
  if (refusal) throw new ImportError(refusal);
  const kind = importKind(file.name)!;
  try {
    const data = await file.arrayBuffer();
    const read = await readByKind(kind, data, onProgress);
    return finishImport(file.name, read);
  } catch (error) {
    if (error instanceof ImportError) throw error;
    // Reader texts are technical ("end of central directory not found"); the operator gets a plain sentence.
    console.error('[Tavrelin] document import failed', error instanceof ReaderFailed ? error.message : error);
    throw new ImportError(IMPORT_TEXTS.failed);
  }
}
