// The output store: every output of this installation, the same in every
// window. The saved list lives under tavrelin.outputs.v1; the live state
// (with blackout and identify) travels on the tavrelin-outputs channel, whose
// mirror key tavrelin.outputs.live.v1 is read back at start-up.

import { createSyncedStore, type SyncedStore } from './createSyncedStore';
import { makeLocalId } from './ids';
import {
  acceptOutputsState,
  addPhysicalOutputTo,
  answersRequests,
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
import { fitsInStorage, readJson, STORAGE_FULL_MESSAGE, STORAGE_KEYS, writeJson } from './storage';

export const OUTPUTS_CHANNEL = 'tavrelin-outputs';

function saveList(outputs: readonly OutputRecord[]): void {
  writeJson(STORAGE_KEYS.outputs, toSavedList(outputs));
}

function makeStore(): SyncedStore<OutputsState> {
  return createSyncedStore<OutputsState>({
    channel: OUTPUTS_CHANNEL,
    mirrorKey: STORAGE_KEYS.outputsLive,
    load: () => loadOutputsState(readJson(STORAGE_KEYS.outputs), readJson(STORAGE_KEYS.outputsLive), Date.now()),
    accept: acceptOutputsState,
    // Before the first commit there is nothing worth handing to another window.
    answer: (state) => (answersRequests(state) ? state : null),
    // The repaired list is saved as soon as the store starts. A window that
    // found nothing stored (a fresh or just-cleared installation) writes
    // nothing: the default list is what an empty key means anyway.
    beforeStart: (store) => {
      const state = store.getSnapshot();
      if (state.revision > 0) saveList(state.outputs);
    },
  });
}

export let outputsStore = makeStore();

function commit(outputs: OutputRecord[] | null): boolean {
  const current = outputsStore.getSnapshot();
  if (!outputs) return false;
  const next = commitOutputs(current, outputs, Date.now());
  saveList(next.outputs);
  outputsStore.commit(next);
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
/** Blacks out (or restores) every output in one change; answers whether anything changed. */
export function setBlackoutOnEveryOutput(blackout: boolean): boolean {
  const current = outputsNow();
  if (current.every((o) => o.blackout === blackout)) return false;
  return commit(current.map((o) => (o.blackout === blackout ? o : { ...o, blackout })));
}
/** Shows the identify screen on every output at once. */
export const identifyEveryOutput = (): void => {
  const until = Date.now() + IDENTIFY_MS;
  void commit(outputsNow().map((o) => ({ ...o, identifyUntil: until })));
};
export const clearIdentify = (id: string): void => void commit(setOutputFlagIn(outputsNow(), id, { identifyUntil: null }));
const MEDIA_FIELDS = ['brandLogoDataUrl', 'backgroundMediaDataUrl'] as const;

/** Whether the outputs after this change still fit in storage: they are kept twice (saved list and live copy). */
function outputsFit(outputs: OutputRecord[]): boolean {
  const next = commitOutputs(outputsStore.getSnapshot(), outputs, Date.now());
  return fitsInStorage({
    [STORAGE_KEYS.outputs]: JSON.stringify(toSavedList(next.outputs)).length,
    [STORAGE_KEYS.outputsLive]: JSON.stringify(next).length,
  });
}

/**
 * A hand edit of an output's settings. A patch that adds a logo or a
 * background is first checked against the storage limit: when it would not
 * fit, nothing changes and the sentence to show is answered. Null otherwise.
 */
export function updateSettings(id: string, patch: Partial<OutputSettings>): string | null {
  const outputs = updateSettingsIn(outputsNow(), id, patch);
  const addsMedia = MEDIA_FIELDS.some((field) => typeof patch[field] === 'string');
  if (outputs && addsMedia && !outputsFit(outputs)) return STORAGE_FULL_MESSAGE;
  commit(outputs);
  return null;
}
export const applyPreset = (id: string, key: OutputPreset): void => void commit(applyPresetIn(outputsNow(), id, key));
export const indexOf = (id: string): number => outputIndexOf(outputsNow(), id);

/** Hides the repair notice in this window only: nothing is saved or published. */
export function clearAssignmentRepairNotice(): void {
  const current = outputsStore.getSnapshot();
  if (current.assignmentRepairs) outputsStore.set({ ...current, assignmentRepairs: 0 });
}

/** Forgets the loaded state so a test can start the store again. */
export function resetOutputsStoreForTests(): void {
  outputsStore.stopChannel();
  outputsStore = makeStore();
}
