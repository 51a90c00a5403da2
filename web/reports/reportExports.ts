// The Reports screen's two exports, from reports to a saved file, with
// every failure turned into the screen's message.

import type { ServiceReport } from '../stores/live/liveModel';
import { getSettings } from '../stores/settings';
import type { ReportBranding } from './pdf/branding';
import type { PdfProgress } from './pdf/reportPdfJob';
import { requestReportPdf } from './pdfClient';
import { serviceReportCsv } from './reportCsv';
import { PDF_FAILED, saveReportCsv, saveReportPdf, type SaveOutcome } from './saveReports';

export function exportReportCsv(reports: readonly ServiceReport[]): Promise<SaveOutcome> {
  return saveReportCsv(serviceReportCsv(reports));
}

function currentBranding(): ReportBranding {
  const settings = getSettings();
  return {
    organisationName: settings.organisationName,
    logoDataUrl: settings.organisationLogoDataUrl,
    accentColour: settings.reportAccentColor,
  };
}

/** Builds the PDF off the page's thread, brands it and saves it. */
export async function exportReportPdf(
  reports: readonly ServiceReport[],
  subtitle: string,
  singleService: boolean,
  onProgress?: PdfProgress,
): Promise<SaveOutcome> {
  let bytes: Uint8Array;
  try {
    bytes = await requestReportPdf(
      { reports, subtitle, now: Date.now(), locale: navigator.language, branding: currentBranding() },
      onProgress,
    );
  } catch (error) {
    console.error('[Tavrelin] service report PDF could not be built', error);
    return { ok: false, message: PDF_FAILED };
  }
  return saveReportPdf(bytes, singleService);
}
