// PDFs: the text layer, page by page. pdf.js parses in its own worker,
// served from the app's own files.

import { GlobalWorkerOptions, getDocument } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { joinPdfPage } from '../importRules';

/** pdf.js's parser, bundled as one of the app's own scripts and started once. */
function ensureParser(): void {
  if (GlobalWorkerOptions.workerPort || GlobalWorkerOptions.workerSrc || typeof Worker === 'undefined') return;
  GlobalWorkerOptions.workerPort = new Worker(new URL('pdfjs-dist/legacy/build/pdf.worker.min.mjs', import.meta.url), { type: 'module' });
}

export async function readPdfText(data: ArrayBuffer, onPage?: (done: number, total: number) => void): Promise<string> {
  ensureParser();
  const task = getDocument({
    data: new Uint8Array(data),
    isEvalSupported: false,
    disableFontFace: true,
    useSystemFonts: false,
    stopAtErrors: false,
  });
  const pdf = await task.promise;
  try {
    const pages: string[] = [];
    for (let n = 1; n <= pdf.numPages; n += 1) {
      const page = await pdf.getPage(n);
      const content = await page.getTextContent();
      const pieces = content.items.filter((item): item is { str: string; hasEOL: boolean } & typeof item => 'str' in item);
      pages.push(joinPdfPage(pieces));
      page.cleanup();
      onPage?.(n, pdf.numPages);
    }
    return pages.join('\n');
  } finally {
    await task.destroy();
  }
}
