// Turns a chosen file into the name, items and warnings of a draft
// programme, through the shared document readers.

import { readDocxDocument, readFirstWorksheet, readPdfDocument } from '../documentReaders';
import {
  checkImportFile,
  finishImport,
  IMPORT_TEXTS,
  ImportError,
  importKind,
  readRunningOrderText,
  readSheetRows,
  type ImportResult,
} from './importRules';
import { ReaderFailed } from './workers/workerProtocol';

export interface ImportProgress {
  /** 0 to 1 when the reader can tell, otherwise null. */
  fraction: number | null;
  /** A short status line, e.g. "Reading page 3 of 40…". */
  label: string;
}

async function readByKind(kind: 'docx' | 'xlsx' | 'pdf', data: ArrayBuffer, progress: (p: ImportProgress) => void) {
  if (kind === 'docx') {
    progress({ fraction: null, label: 'Reading document…' });
    const doc = await readDocxDocument(data);
    const read = readRunningOrderText(doc.text);
    return { items: read.items, warnings: [...doc.messages, ...read.warnings] };
  }
  if (kind === 'xlsx') {
    progress({ fraction: null, label: 'Reading workbook…' });
    const rows = await readFirstWorksheet(data);
    return readSheetRows(rows);
  }
  progress({ fraction: 0, label: 'Reading PDF…' });
  const text = await readPdfDocument(data, (done, total) => progress({ fraction: done / total, label: `Reading page ${done} of ${total}…` }));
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
