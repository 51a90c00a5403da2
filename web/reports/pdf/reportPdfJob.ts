// Making a finished, branded service report PDF. Runs in the PDF worker (or
// on the page where workers are unavailable).

import type { ServiceReport } from '../../stores/live/liveModel';
import { brandReportPdf, type ReportBranding } from './branding';
import { writeCompressedPdf, writePlainPdf } from './pdfFile';
import { reportPdfPages } from './reportPdf';

/** The largest PDF the desktop host saves. */
export const HOST_PDF_LIMIT = 8_000_000;

export interface ReportPdfRequest {
  reports: readonly ServiceReport[];
  subtitle: string;
  now: number;
  locale?: string;
  branding: ReportBranding;
}

export type PdfProgress = (done: number, total: number) => void;

export async function makeReportPdf(
  request: ReportPdfRequest,
  onProgress?: PdfProgress,
  sizeLimit = HOST_PDF_LIMIT,
): Promise<Uint8Array> {
  const pages = reportPdfPages(request.reports, {
    subtitle: request.subtitle,
    now: request.now,
    locale: request.locale,
    onProgress,
  });
  const contents = pages.map((page) => page.bytes());
  // Branding adds a little to every page: a file already close to the limit
  // is compressed before it is branded rather than branded twice. The plain
  // file is larger than its drawing commands, so it is only written when
  // they leave room.
  const plainLimit = sizeLimit * 0.95;
  if (contents.reduce((total, content) => total + content.length, 0) <= plainLimit) {
    const plain = writePlainPdf(contents);
    if (plain.length <= plainLimit) {
      const branded = await brandReportPdf(plain, request.branding);
      if (branded.length <= sizeLimit) return branded;
    }
  }
  // Long periods: the same pages with compressed drawing commands.
  return brandReportPdf(await writeCompressedPdf(contents), request.branding);
}
