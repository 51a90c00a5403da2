// The physical output service: how the output manager and the rooms screen
// act on an output. Opening and closing drive the display windows; the rest
// forwards to the output store.

import { isInsideHost } from '../platform/native';
import * as outputs from './outputs';
import { displayRouteFor, openDisplayWindow, type DisplayWindowHandle } from './outputsDisplay';
import { OUTPUT_TYPE_PHYSICAL, STAGE_DISPLAY_ID, type OutputPreset, type OutputRecord, type OutputSettings } from './outputsModel';
import { closeOutputWindow } from './outputsWindows';

/** Browser tabs opened per output (outside the desktop host only). */
const browserWindows = new Map<string, Window>();

export interface OutputService {
  kind: 'physical';
  canOpen(output: OutputRecord): boolean;
  openOutput(output: OutputRecord): Promise<DisplayWindowHandle | null>;
  closeOutput(output: OutputRecord): Promise<void>;
  identifyOutput(output: OutputRecord): void;
  setBlackout(output: OutputRecord, blackout: boolean): void;
  setEnabled(output: OutputRecord, enabled: boolean): void;
  /** Null when done; the sentence to show when the change was refused (storage full). */
  updateOutputConfig(output: OutputRecord, patch: Partial<OutputSettings>): string | null;
  applyPreset(output: OutputRecord, key: OutputPreset): void;
  renameOutput(output: OutputRecord, name: string): void;
}

function remember(outputId: string, handle: DisplayWindowHandle | null): DisplayWindowHandle | null {
  if (handle?.kind === 'browser') browserWindows.set(outputId, handle.window);
  return handle;
}

/** Closes the display window of an output: the native window inside the host, else the tab opened for it. */
export async function closeDisplayOf(outputId: string): Promise<void> {
  if (isInsideHost()) {
    await closeOutputWindow(outputId);
    return;
  }
  const opened = browserWindows.get(outputId);
  browserWindows.delete(outputId);
  try {
    if (opened && !opened.closed) opened.close();
  } catch {
    /* the tab is already gone */
  }
}

/**
 * The live consoles' stage display: /display for the built-in output, on the
 * monitor assigned to it when that one is connected, else on the first
 * monitor other than the main one. The operator's window keeps the focus.
 */
export function openStageDisplay(): Promise<DisplayWindowHandle | null> {
  const assigned = outputs.getOutputsState().outputs.find((o) => o.id === STAGE_DISPLAY_ID)?.monitorId ?? null;
  return openDisplayWindow('/display', null, STAGE_DISPLAY_ID, undefined, { preferredMonitorId: assigned, focusIfOpen: false }).then(
    (handle) => remember(STAGE_DISPLAY_ID, handle),
    (error: unknown) => {
      console.error('[Tavrelin] Could not open the stage display:', error);
      return null;
    },
  );
}

export function closeStageDisplay(): Promise<void> {
  return closeDisplayOf(STAGE_DISPLAY_ID).catch((error: unknown) => {
    console.error('[Tavrelin] Could not close the stage display:', error);
  });
}

export const physicalOutputService: OutputService = {
  kind: 'physical',
  canOpen: (output) => output.type === OUTPUT_TYPE_PHYSICAL,
  openOutput: async (output) => remember(output.id, await openDisplayWindow(displayRouteFor(output.id), output.monitorId, output.id)),
  closeOutput: (output) => closeDisplayOf(output.id),
  identifyOutput: (output) => outputs.identify(output.id),
  setBlackout: (output, blackout) => outputs.setBlackout(output.id, blackout),
  setEnabled: (output, enabled) => outputs.setEnabled(output.id, enabled),
  updateOutputConfig: (output, patch) => outputs.updateSettings(output.id, patch),
  applyPreset: (output, key) => outputs.applyPreset(output.id, key),
  renameOutput: (output, name) => outputs.rename(output.id, name),
};
