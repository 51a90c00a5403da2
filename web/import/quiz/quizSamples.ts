// The two sample decks offered under "Import help": saved through the
// desktop host's Save As window, or downloaded in a plain browser.

import { downloadBlob, fileNameOf } from '../../platform/download';
import { invokeNative, isInsideHost } from '../../platform/native';

export type SampleFormat = 'xlsx' | 'csv';

export const SAMPLE_FAILED = 'Tavrelin could not save the bundled sample file. Please try again.';
const SAMPLE_NAMES: Record<SampleFormat, string> = { xlsx: 'Tavrelin-sample-quiz.xlsx', csv: 'Tavrelin-sample-quiz.csv' };

/** The status line to show afterwards ('' when the Save As was cancelled). */
export async function saveQuizSample(format: SampleFormat, insideHost: () => boolean = isInsideHost): Promise<{ ok: boolean; message: string }> {
  try {
    if (insideHost()) {
      const path = await invokeNative<unknown>('save_bundled_quiz_sample', { format });
      return { ok: true, message: typeof path === 'string' && path !== '' ? `Saved: ${fileNameOf(path)}` : '' };
    }
    const name = SAMPLE_NAMES[format];
    const response = await fetch(`${import.meta.env.BASE_URL ?? '/'}samples/${name}`);
    if (!response.ok) throw new Error('The bundled sample could not be opened.');
    downloadBlob(await response.blob(), name);
    return { ok: true, message: `${name} downloaded.` };
  } catch (error) {
    console.error('[Tavrelin] quiz sample failed', error);
    return { ok: false, message: SAMPLE_FAILED };
  }
}
