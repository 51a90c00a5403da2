// The quiz display window: /quiz-display full screen, as the output `quiz`
// (label tavrelin-output-quiz). It opens only inside the desktop host; the
// Quiz screen opens and closes it, and the output manager lists it while it
// is open so it can be closed from there too.

import { isInsideHost } from '../platform/native';
import { closeOutputWindow, nativeWindowOps, openOutputWindow, outputWindowLabel, type HostWindowOps } from './outputsWindows';

export const QUIZ_OUTPUT_ID = 'quiz';
export const QUIZ_DISPLAY_ROUTE = '/quiz-display';
export const QUIZ_DISPLAY_LABEL = outputWindowLabel(QUIZ_OUTPUT_ID);

export const QUIZ_DISPLAY_OUTSIDE_HOST = 'The quiz display window opens in the Tavrelin desktop app.';

/** Opens (or focuses) the quiz display; rejects with a sentence to show. */
export async function openQuizDisplay(ops: HostWindowOps = nativeWindowOps): Promise<void> {
  if (!isInsideHost()) throw new Error(QUIZ_DISPLAY_OUTSIDE_HOST);
  try {
    await openOutputWindow(QUIZ_DISPLAY_ROUTE, null, QUIZ_OUTPUT_ID, ops);
  } catch (error) {
    throw new Error(error instanceof Error && error.message ? error.message : 'Tavrelin could not open the quiz display.');
  }
}

/** Closes the quiz display when it is open; rejects with a sentence to show. */
export async function closeQuizDisplay(ops: HostWindowOps = nativeWindowOps): Promise<void> {
  try {
    await closeOutputWindow(QUIZ_OUTPUT_ID, ops);
  } catch {
    throw new Error('Tavrelin could not close the quiz display.');
  }
}
