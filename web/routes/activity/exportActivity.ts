// Exporting the activity log: inside the desktop host the native side saves
// the file in Downloads; in a plain browser the CSV is downloaded.

import { invokeNative, isInsideHost } from '../../platform/native';

export const ACTIVITY_FILE_NAME = 'Tavrelin-activity-log.csv';
export const EXPORT_FAILED = 'Tavrelin could not export the activity log. Please try again.';

/** The last segment of a saved file's path, split at "/" or "\". */
export function fileNameOf(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || path;
}

export interface ExportOutcome {
  ok: boolean;
  message: string;
}

function downloadInBrowser(content: string): void {
  const blob = new Blob([content], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = ACTIVITY_FILE_NAME;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // Give the browser time to start reading the blob before it is released.
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }
}

export async function exportActivityCsv(content: string, insideHost: () => boolean = isInsideHost): Promise<ExportOutcome> {
  try {
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_activity_log', { content });
      if (typeof path !== 'string' || path === '') return { ok: false, message: EXPORT_FAILED };
      return { ok: true, message: `Saved in Downloads: ${fileNameOf(path)}` };
    }
    downloadInBrowser(content);
    return { ok: true, message: 'Activity log downloaded.' };
  } catch (error) {
    console.error('[Tavrelin] activity export failed', error);
    return { ok: false, message: EXPORT_FAILED };
  }
}
