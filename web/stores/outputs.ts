// The output store: every output of this installation, the same in every
// window. The saved list lives under tavrelin.outputs.v1; the live state
// (with blackout and identify) travels on the tavrelin-outputs channel, whose
// mirror key tavrelin.outputs.live.v1 is read back at start-up.

import {
  acceptOutputsState,
  addPhysicalOutputTo,
  applyPresetIn,
  assignMonitorIn,
  assignRoomToOutputIn,
  assignSourceIn,
  commitOutputs,
  IDENTIFY_MS,
  loadOutputsState,
  newOutputId,
  NEW_OUTPUT_NAME,
  outputIndexOf,
  removeOutputFrom,
  renameOutputIn,
  setOutputFlagIn,
  toSavedList,
  updateSettingsIn,
  type OutputPreset,
  type OutputRecord,
  type OutputSettings,
  type OutputSource,
  type OutputsState,
} from './outputsModel';
import { readJson, STORAGE_KEYS, writeJson } from './storage';
import { createSyncChannel, type SyncChannel } from './syncChannel';

export const OUTPUTS_CHANNEL = 'tavrelin-outputs';

type Listener = () => void;

let state: OutputsState | null = null;
let channel: SyncChannel<OutputsState> | null = null;
const listeners = new Set<Listener>();

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error('[Tavrelin] Output subscriber failed:', error);
    }
  }
}

function saveList(outputs: readonly OutputRecord[]): void {
  writeJson(STORAGE_KEYS.outputs, toSavedList(outputs));
}

function ensureStarted(): OutputsState {
  if (state) return state;
  const ch = createSyncChannel<OutputsState>(OUTPUTS_CHANNEL, STORAGE_KEYS.outputsLive);
  channel = ch;
  ch.onState((received) => {
    if (!state) return;
    const accepted = acceptOutputsState(state, received);
    if (!accepted) return;
    state = accepted;
    notify();
  });
  ch.onRequest(() => (state && state.revision > 0 ? state : null));
  state = loadOutputsState(readJson(STORAGE_KEYS.outputs), readJson(STORAGE_KEYS.outputsLive), Date.now());
  saveList(state.outputs);
  ch.start();
  notify();
  return state;
}

function commit(outputs: OutputRecord[] | null): boolean {
  const current = ensureStarted();
  if (!outputs) return false;
  state = commitOutputs(current, outputs, Date.now());
  saveList(state.outputs);
  channel?.publish(state);
  notify();
  return true;
}

export function getOutputsState(): OutputsState {
  return ensureStarted();
}

export function subscribeOutputs(listener: Listener): () => void {
  listeners.add(listener);
  ensureStarted();
  return () => {
    listeners.delete(listener);
  };
}

/** Publishes the current state again (used after opening a display window). */
export function republishOutputs(): void {
  const current = ensureStarted();
  if (current.revision > 0) channel?.publish(current);
}

export function addPhysicalOutput(monitorId: string, name: string = NEW_OUTPUT_NAME): string | null {
  const current = ensureStarted();
  const id = newOutputId(Date.now());
  return commit(addPhysicalOutputTo(current.outputs, monitorId, name, id)) ? id : null;
}

export function removeOutput(id: string): void {
  commit(removeOutputFrom(ensureStarted().outputs, id));
}

export function rename(id: string, name: string): void {
  commit(renameOutputIn(ensureStarted().outputs, id, name));
}

export function assignSource(id: string, source: OutputSource): void {
  commit(assignSourceIn(ensureStarted().outputs, id, source));
}

export function assignRoomToOutput(roomId: string, outputId: string | null): void {
  commit(assignRoomToOutputIn(ensureStarted().outputs, roomId, outputId));
}

export function assignMonitor(id: string, monitorId: string | null): boolean {
  return commit(assignMonitorIn(ensureStarted().outputs, id, monitorId));
}

/** Hides the repair notice in this window only: nothing is saved or published. */
export function clearAssignmentRepairNotice(): void {
  const current = ensureStarted();
  if (!current.assignmentRepairs) return;
  state = { ...current, assignmentRepairs: 0 };
  notify();
}

export function setEnabled(id: string, enabled: boolean): void {
  commit(setOutputFlagIn(ensureStarted().outputs, id, { enabled }));
}

export function setBlackout(id: string, blackout: boolean): void {
  commit(setOutputFlagIn(ensureStarted().outputs, id, { blackout }));
}

export function identify(id: string): void {
  commit(setOutputFlagIn(ensureStarted().outputs, id, { identifyUntil: Date.now() + IDENTIFY_MS }));
}

export function clearIdentify(id: string): void {
  commit(setOutputFlagIn(ensureStarted().outputs, id, { identifyUntil: null }));
}

export function updateSettings(id: string, patch: Partial<OutputSettings>): void {
  commit(updateSettingsIn(ensureStarted().outputs, id, patch));
}

export function applyPreset(id: string, key: OutputPreset): void {
  commit(applyPresetIn(ensureStarted().outputs, id, key));
}

export function indexOf(id: string): number {
  return outputIndexOf(ensureStarted().outputs, id);
}

/** Forgets the loaded state so a test can start the store again. */
export function resetOutputsStoreForTests(): void {
  channel?.stop();
  channel = null;
  state = null;
  listeners.clear();
}
