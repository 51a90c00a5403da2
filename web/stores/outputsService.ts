// The physical output service: how the output manager and the rooms screen
// act on an output. Opening and closing drive the display windows; the rest
// forwards to the output store.

import { isInsideHost } from '../platform/native';
import * as outputs from './outputs';
import { displayRouteFor, openDisplayWindow, type DisplayWindowHandle } from './outputsDisplay';
import { OUTPUT_TYPE_PHYSICAL, type OutputPreset, type OutputRecord, type OutputSettings } from './outputsModel';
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
  updateOutputConfig(output: OutputRecord, patch: Partial<OutputSettings>): void;
  applyPreset(output: OutputRecord, key: OutputPreset): void;
  renameOutput(output: OutputRecord, name: string): void;
}

export const physicalOutputService: OutputService = {
  kind: 'physical',
  canOpen: (output) => output.type === OUTPUT_TYPE_PHYSICAL,
  async openOutput(output) {
    const handle = await openDisplayWindow(displayRouteFor(output.id), output.monitorId, output.id);
    if (handle?.kind === 'browser') browserWindows.set(output.id, handle.window);
    return handle;
  },
  async closeOutput(output) {
    if (isInsideHost()) {
      await closeOutputWindow(output.id);
      return;
    }
    const opened = browserWindows.get(output.id);
    browserWindows.delete(output.id);
    try {
      if (opened && !opened.closed) opened.close();
    } catch {
      /* the tab is already gone */
    }
  },
  identifyOutput: (output) => outputs.identify(output.id),
  setBlackout: (output, blackout) => outputs.setBlackout(output.id, blackout),
  setEnabled: (output, enabled) => outputs.setEnabled(output.id, enabled),
  updateOutputConfig: (output, patch) => outputs.updateSettings(output.id, patch),
  applyPreset: (output, key) => outputs.applyPreset(output.id, key),
  renameOutput: (output, name) => outputs.rename(output.id, name),
};
