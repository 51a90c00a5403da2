// Display windows: full-screen windows of the same UI on a chosen monitor,
// labelled tavrelin-output-<output id>. Inside the desktop host they are
// native windows created through the host's window operations; in a plain
// browser the display opens in one named tab that every later open reuses.

import { pageTitle, ROUTE_TABLE } from '../app/routeTable';
import { invokeNative } from '../platform/native';
import { listMonitors, type Monitor } from './monitors';
import { STAGE_DISPLAY_ID } from './outputsModel';

export const OUTPUT_WINDOW_PREFIX = 'tavrelin-output-';
export const BROWSER_DISPLAY_TARGET = 'tavrelin-display';
/** A display window is titled with its page's title ("Quiz Display — Tavrelin"); the stage display's when the route is unknown. */
export function displayWindowTitle(url: string): string {
  const path = url.split(/[?#]/)[0];
  const route = ROUTE_TABLE.find((entry) => entry.layout === 'display' && entry.path === path) ?? ROUTE_TABLE.find((entry) => entry.path === '/display');
  return route ? route.title : pageTitle('Stage Display');
}
/** When the new window is listening, the timer state is sent again. */
export const REPUBLISH_DELAYS_MS = [600, 1500] as const;
export const FALLBACK_WINDOW_SIZE = { width: 1280, height: 720 } as const;

export function outputWindowLabel(outputId: string): string {
  return OUTPUT_WINDOW_PREFIX + outputId.toLowerCase().replace(/[^a-z0-9-]/g, '-');
}

export function missingMonitorSentence(monitorId: string): string {
  return `Assigned monitor is not currently available: ${monitorId}`;
}

export interface WindowPlacement {
  x: number;
  y: number;
  width: number;
  height: number;
  /** The target monitor, so the host can put the window on that very screen. */
  monitorId?: string;
}

/**
 * Where an output window goes: the assigned monitor, else the first monitor
 * that is not the main one, else the main one, else the first listed; its
 * place and size in logical pixels. An assigned monitor that is not connected
 * is an error.
 */
export function planOutputWindow(monitors: readonly Monitor[], monitorId: string | null): { placement: WindowPlacement } | { error: string } {
  const main = monitors.find((m) => m.x === 0 && m.y === 0);
  const secondary = monitors.find((m) => m !== main);
  const assigned = monitorId === null ? undefined : monitors.find((m) => m.id === monitorId);
  if (monitorId !== null && !assigned) return { error: missingMonitorSentence(monitorId) };
  const target = assigned ?? secondary ?? main ?? monitors[0];
  if (!target) return { placement: { x: 0, y: 0, ...FALLBACK_WINDOW_SIZE } };
  const s = target.scaleFactor > 0 ? target.scaleFactor : 1;
  return {
    placement: { x: target.x / s, y: target.y / s, width: target.width / s, height: target.height / s, monitorId: target.id },
  };
}

/** The window operations of the desktop host, as this module uses them. */
export interface HostWindowOps {
  listMonitors(): Promise<Monitor[]>;
  listWindowLabels(): Promise<string[]>;
  createWindow(spec: OutputWindowSpec): Promise<unknown>;
  closeWindow(label: string): Promise<unknown>;
  focusWindow(label: string): Promise<unknown>;
}

export interface OutputWindowSpec extends WindowPlacement {
  label: string;
  url: string;
  title: string;
  resizable: false;
  decorations: false;
  fullscreen: true;
  transparent: true;
  backgroundColor: [0, 0, 0, 0];
  /** A new display never takes the keyboard from the operator's window. */
  focus: false;
}

export interface OpenWindowOptions {
  /** Whether a window that is already open is brought forward with the focus (default true). */
  focusIfOpen?: boolean;
  /**
   * Used when no monitor is required: this monitor when it is connected,
   * otherwise the usual choice (never an error).
   */
  preferredMonitorId?: string | null;
}

function labelsOf(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((entry: unknown) => (typeof entry === 'string' ? entry : typeof entry === 'object' && entry !== null ? (entry as { label?: unknown }).label : null))
    .filter((label): label is string => typeof label === 'string');
}

export const nativeWindowOps: HostWindowOps = {
  listMonitors,
  listWindowLabels: async () => labelsOf(await invokeNative('list_windows')),
  createWindow: (spec) => invokeNative('create_window', { ...spec }),
  closeWindow: (label) => invokeNative('close_window', { label }),
  focusWindow: (label) => invokeNative('focus_window', { label }),
};

export interface NativeWindowHandle {
  kind: 'native';
  label: string;
}

/** The preferred monitor when it is among `monitors`, else null. */
export function connectedMonitorId(monitors: readonly Monitor[], preferred: string | null | undefined): string | null {
  return preferred && monitors.some((m) => m.id === preferred) ? preferred : null;
}

/**
 * Opens (or focuses) the native window of an output. Resolves as soon as the
 * host was asked to create it; the outcome of the creation is only logged.
 * Rejects with an Error carrying the missing-monitor sentence.
 */
export async function openOutputWindow(
  url: string,
  monitorId: string | null,
  outputId: string = STAGE_DISPLAY_ID,
  ops: HostWindowOps = nativeWindowOps,
  options: OpenWindowOptions = {},
): Promise<NativeWindowHandle> {
  const monitors = await ops.listMonitors();
  const label = outputWindowLabel(outputId);
  const open = await ops.listWindowLabels();
  if (open.includes(label)) {
    if (options.focusIfOpen !== false) await ops.focusWindow(label);
    return { kind: 'native', label };
  }
  const plan = planOutputWindow(monitors, monitorId ?? connectedMonitorId(monitors, options.preferredMonitorId));
  if ('error' in plan) throw new Error(plan.error);
  const spec: OutputWindowSpec = {
    label,
    url,
    title: displayWindowTitle(url),
    ...plan.placement,
    resizable: false,
    decorations: false,
    fullscreen: true,
    transparent: true,
    backgroundColor: [0, 0, 0, 0],
    focus: false,
  };
  ops.createWindow(spec).then(
    () => console.info('[Tavrelin] Output window CREATED successfully:', outputId),
    (error: unknown) => console.error('[Tavrelin] Output window FAILED:', outputId, error),
  );
  return { kind: 'native', label };
}

export async function closeOutputWindow(outputId: string = STAGE_DISPLAY_ID, ops: HostWindowOps = nativeWindowOps): Promise<void> {
  const label = outputWindowLabel(outputId);
  const open = await ops.listWindowLabels();
  if (!open.includes(label)) {
    console.info('[Tavrelin] No output window to close:', outputId);
    return;
  }
  await ops.closeWindow(label);
}

/** Closes every output window at once and waits until each close has finished or failed. */
export async function closeAllOutputWindows(ops: HostWindowOps = nativeWindowOps): Promise<void> {
  let labels: string[];
  try {
    labels = await ops.listWindowLabels();
  } catch (error) {
    console.error('[Tavrelin] Could not list windows to close:', error);
    return;
  }
  await Promise.allSettled(labels.filter((l) => l.startsWith(OUTPUT_WINDOW_PREFIX)).map((l) => ops.closeWindow(l)));
}
