// Start-up clean-up and the quit guard of the main window inside the desktop
// host.
//
// Clean-up: the host answers `app_run_id` with a value that is new for every
// start of the process. When it differs from the value stored under
// tavrelin.desktop.app-run.v1, this is a fresh start (not a reload), so any
// timing work the previous process left live is ended. What counts as left
// is marked before the first wait on the host: an operator who launches a
// programme while the host is still answering must not see it ended. A page
// reloaded before the first one stored the run identifier sees the same
// "fresh start", so work begun after the process started (the identifier
// carries that moment) is kept as well. Only after that check is the quit
// guard installed; without a run identifier there is no guard.
//
// Quit guard — contract with the host:
//   * Once installed, the page defines `window.__tavrelinRequestClose`, a
//     function that takes no arguments and returns `true`.
//   * When the main window is asked to close (close button, Quit menu), the
//     host ignores that close event and runs, through runJavaScript:
//         typeof window.__tavrelinRequestClose === 'function'
//           && window.__tavrelinRequestClose() === true
//     If the result is true, the page has taken over: the host does nothing
//     more and waits. The page either asks "End the current session and
//     quit?" (and may be told to stay open) or ends live work, closes every
//     output window and calls the native `quit_app`, which exits.
//     If the result is false, not a boolean, or the script fails, the host
//     closes the window and quits as it normally would.
//   * Output windows are closed by the page (`list_windows` / `close_window`)
//     before `quit_app`, so displays never outlive the main window.

import { createStore } from '../stores/createStore';
import { readRaw, STORAGE_KEYS, writeRaw } from '../stores/storage';

declare global {
  interface Window {
    __tavrelinRequestClose?: () => boolean;
  }
}

export interface SessionGuardDeps<Mark = unknown> {
  insideHost(): boolean;
  windowLabel(): Promise<string | null>;
  appRunId(): Promise<unknown>;
  isLiveWorkActive(): boolean;
  /** Names the timing work live as this page starts. */
  markLiveWork(): Mark;
  /**
   * Ends the marked work, if it is still the work that is live and was not
   * started after `runStartedAt` (epoch ms of this run's start, when known).
   */
  endLeftoverLiveWork(mark: Mark, runStartedAt: number | null): void;
  shutdownLiveWork(): void;
  closeOutputWindows(): Promise<void>;
  quitApp(): Promise<unknown>;
}

/**
 * The start of the run, from the host's run identifier "<pid>-<epoch ms>";
 * null for any other form.
 */
export function runStartedAt(runId: string): number | null {
  const match = /^\d+-(\d{13})$/.exec(runId);
  return match ? Number(match[1]) : null;
}

/** Whether the "End the current session and quit?" question is showing. */
export const quitPromptStore = createStore<boolean>({ load: () => false });

let activeDeps: SessionGuardDeps | null = null;
let quitting = false;

/**
 * Runs the clean-up and installs the guard. Answers whether the guard is
 * installed (only in the host's main window with a run identifier).
 */
export async function startSessionGuard<Mark>(deps: SessionGuardDeps<Mark>): Promise<boolean> {
  if (!deps.insideHost()) return false;
  const leftover = deps.markLiveWork();
  let label: string | null = null;
  try {
    label = await deps.windowLabel();
  } catch {
    label = null;
  }
  if (label !== 'main') return false;

  let runId: unknown;
  try {
    runId = await deps.appRunId();
  } catch (error) {
    console.error('[Tavrelin] run identifier unavailable; the quit guard is not installed', error);
    return false;
  }
  if (typeof runId !== 'string' || runId === '') return false;

  if (readRaw(STORAGE_KEYS.appRun) !== runId) {
    writeRaw(STORAGE_KEYS.appRun, runId);
    try {
      deps.endLeftoverLiveWork(leftover, runStartedAt(runId));
    } catch (error) {
      console.error('[Tavrelin] could not end the work left by the previous run', error);
    }
  }

  activeDeps = deps as SessionGuardDeps;
  window.__tavrelinRequestClose = () => {
    requestQuit();
    return true;
  };
  return true;
}

/** The window was asked to close: ask first while timing, otherwise quit. */
export function requestQuit(): void {
  const deps = activeDeps;
  if (!deps || quitting) return;
  let live = false;
  try {
    live = deps.isLiveWorkActive();
  } catch {
    live = false;
  }
  if (live) quitPromptStore.set(true);
  else void quitNow();
}

/** "Keep Tavrelin Open". */
export function cancelQuit(): void {
  quitPromptStore.set(false);
}

/** "End Session & Quit", or a close with nothing live. */
export async function quitNow(): Promise<void> {
  const deps = activeDeps;
  if (!deps || quitting) return;
  quitting = true;
  quitPromptStore.set(false);
  try {
    deps.shutdownLiveWork();
  } catch (error) {
    console.error('[Tavrelin] could not end live work before quitting', error);
  }
  try {
    await deps.closeOutputWindows();
  } catch (error) {
    console.error('[Tavrelin] could not close every display before quitting', error);
  }
  try {
    await deps.quitApp();
  } catch (error) {
    console.error('[Tavrelin] quit failed', error);
    quitting = false;
  }
}

/** For tests: forget the installed guard. */
export function resetSessionGuardForTests(): void {
  activeDeps = null;
  quitting = false;
  quitPromptStore.set(false);
  delete window.__tavrelinRequestClose;
}
