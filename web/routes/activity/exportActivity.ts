// Exporting the activity log: inside the desktop host the native side saves
// the file in Downloads; in a plain browser the CSV is downloaded.

import { downloadBlob, fileNameOf } from '../../platform/download';
import { invokeNative, isInsideHost } from '../../platform/native';

export const ACTIVITY_FILE_NAME = 'Tavrelin-activity-log.csv';
export const EXPORT_FAILED = 'Tavrelin could not export the activity log. Please try again.';

export interface ExportOutcome {
  ok: boolean;
  message: string;
}

export async function exportActivityCsv(content: string, insideHost: () => boolean = isInsideHost): Promise<ExportOutcome> {
  try {
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_activity_log', { content });
      if (typeof path !== 'string' || path === '') return { ok: false, message: EXPORT_FAILED };
      return { ok: true, message: `Saved in Downloads: ${fileNameOf(path)}` };
    }
    downloadBlob(new Blob([content], { type: 'text/csv;charset=utf-8' }), ACTIVITY_FILE_NAME);
    return { ok: true, message: 'Activity log downloaded.' };
  } catch (error) {
    console.error('[Tavrelin] activity export failed', error);
    return { ok: false, message: EXPORT_FAILED };
  }
}
