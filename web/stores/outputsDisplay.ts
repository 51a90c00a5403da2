// Opening a display of the main timer: the new window gets the current timer
// state in its address (after "#sc="), so it shows the right time before its
// channel has spoken, and the state is sent again 600 ms and 1500 ms later
// to reach it once it listens.

import { isInsideHost } from '../platform/native';
import { STAGE_DISPLAY_ID } from './outputsModel';
import { BROWSER_DISPLAY_TARGET, nativeWindowOps, openOutputWindow, REPUBLISH_DELAYS_MS, type NativeWindowHandle, type OpenWindowOptions } from './outputsWindows';
import { getTimerState, timerEngine, timerStateToHash } from './timer';

export interface BrowserWindowHandle {
  kind: 'browser';
  window: Window;
}

export type DisplayWindowHandle = NativeWindowHandle | BrowserWindowHandle;

export interface DisplayOpenDeps {
  insideHost: () => boolean;
  timerHash: () => string;
  republishTimer: () => void;
  addTimerPeer: (peer: Window) => void;
  openNative: (url: string, monitorId: string | null, outputId: string, options: OpenWindowOptions) => Promise<NativeWindowHandle>;
  openBrowser: (url: string, target: string) => Window | null;
  schedule: (fn: () => void, ms: number) => void;
}

const defaultDeps: DisplayOpenDeps = {
  insideHost: isInsideHost,
  timerHash: () => timerStateToHash(getTimerState()),
  republishTimer: () => timerEngine.republish(),
  addTimerPeer: (peer) => timerEngine.addWindowPeer(peer),
  openNative: (url, monitorId, outputId, options) => openOutputWindow(url, monitorId, outputId, nativeWindowOps, options),
  // The opener link is kept on purpose: the display tab talks back through it.
  openBrowser: (url, target) => window.open(url, target),
  schedule: (fn, ms) => {
    setTimeout(fn, ms);
  },
};

function republishLater(deps: DisplayOpenDeps): void {
  for (const delay of REPUBLISH_DELAYS_MS) deps.schedule(deps.republishTimer, delay);
}

/**
 * Opens a display route for an output. Inside the host: a native window on
 * the monitor (rejects with the missing-monitor sentence). In a browser: the
 * one named display tab. Resolves with the window, or null when none opened.
 */
export async function openDisplayWindow(
  route = '/display',
  monitorId?: string | null,
  outputId: string = STAGE_DISPLAY_ID,
  deps: DisplayOpenDeps = defaultDeps,
  options: OpenWindowOptions = {},
): Promise<DisplayWindowHandle | null> {
  if (typeof window === 'undefined') return null;
  const url = route + deps.timerHash();
  if (deps.insideHost()) {
    const handle = await deps.openNative(url, monitorId ?? null, outputId, options);
    republishLater(deps);
    return handle;
  }
  const opened = deps.openBrowser(url, BROWSER_DISPLAY_TARGET);
  if (!opened) return null;
  deps.addTimerPeer(opened);
  republishLater(deps);
  return { kind: 'browser', window: opened };
}

export function displayRouteFor(outputId: string): string {
  return `/display?output=${encodeURIComponent(outputId)}`;
}

