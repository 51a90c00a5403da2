// The output store: every output of this installation, the same in every
// window. The saved list lives under tavrelin.outputs.v1; the live state
// (with blackout and identify) travels on the tavrelin-outputs channel, whose
// mirror key tavrelin.outputs.live.v1 is read back at start-up.

import { createStore, type Store } from './createStore';
import { makeLocalId } from './ids';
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

let channel: SyncChannel<OutputsState> | null = null;

function saveList(outputs: readonly OutputRecord[]): void {
  writeJson(STORAGE_KEYS.outputs, toSavedList(outputs));
}

function makeStore(): Store<OutputsState> {
  return createStore<OutputsState>({
    load: () => loadOutputsState(readJson(STORAGE_KEYS.outputs), readJson(STORAGE_KEYS.outputsLive), Date.now()),
    start: (store) => {
      const ch = createSyncChannel<OutputsState>(OUTPUTS_CHANNEL, STORAGE_KEYS.outputsLive);
      channel = ch;
      ch.onState((received) => {
        const accepted = acceptOutputsState(store.getSnapshot(), received);
        if (accepted) store.set(accepted);
      });
      ch.onRequest(() => {
        const state = store.getSnapshot();
        return state.revision > 0 ? state : null;
      });
      saveList(store.getSnapshot().outputs);
      ch.start();
    },
  });
}

export let outputsStore = makeStore();

function commit(outputs: OutputRecord[] | null): boolean {
  const current = outputsStore.getSnapshot();
  if (!outputs) return false;
  const next = commitOutputs(current, outputs, Date.now());
  saveList(next.outputs);
  channel?.publish(next);
  outputsStore.set(next);
  return true;
}

const outputsNow = () => outputsStore.getSnapshot().outputs;

export const getOutputsState = (): OutputsState => outputsStore.getSnapshot();
export const subscribeOutputs = (listener: () => void): (() => void) => outputsStore.subscribe(listener);

export function addPhysicalOutput(monitorId: string, name: string = NEW_OUTPUT_NAME): string | null {
  const id = makeLocalId('output');
  return commit(addPhysicalOutputTo(outputsNow(), monitorId, name, id)) ? id : null;
}

export const removeOutput = (id: string): void => void commit(removeOutputFrom(outputsNow(), id));
export const rename = (id: string, name: string): void => void commit(renameOutputIn(outputsNow(), id, name));
export const assignSource = (id: string, source: OutputSource): void => void commit(assignSourceIn(outputsNow(), id, source));
export const assignRoomToOutput = (roomId: string, outputId: string | null): void => void commit(assignRoomToOutputIn(outputsNow(), roomId, outputId));
export const assignMonitor = (id: string, monitorId: string | null): boolean => commit(assignMonitorIn(outputsNow(), id, monitorId));
export const setEnabled = (id: string, enabled: boolean): void => void commit(setOutputFlagIn(outputsNow(), id, { enabled }));
export const setBlackout = (id: string, blackout: boolean): void => void commit(setOutputFlagIn(outputsNow(), id, { blackout }));
export const identify = (id: string): void => void commit(setOutputFlagIn(outputsNow(), id, { identifyUntil: Date.now() + IDENTIFY_MS }));
export const clearIdentify = (id: string): void => void commit(setOutputFlagIn(outputsNow(), id, { identifyUntil: null }));
export const updateSettings = (id: string, patch: Partial<OutputSettings>): void => void commit(updateSettingsIn(outputsNow(), id, patch));
export const applyPreset = (id: string, key: OutputPreset): void => void commit(applyPresetIn(outputsNow(), id, key));
export const indexOf = (id: string): number => outputIndexOf(outputsNow(), id);

/** Hides the repair notice in this window only: nothing is saved or published. */
export function clearAssignmentRepairNotice(): void {
  const current = outputsStore.getSnapshot();
  if (current.assignmentRepairs) outputsStore.set({ ...current, assignmentRepairs: 0 });
}

/** Forgets the loaded state so a test can start the store again. */
export function resetOutputsStoreForTests(): void {
  channel?.stop();
  channel = null;
  outputsStore = makeStore();
}
