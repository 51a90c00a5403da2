// The settings store: app-wide preferences, identical in every window. Loads
// lazily from its mirror key, then follows the `tavrelin-settings` channel;
// every action publishes the whole new state.

import { useStore } from './createStore';
import { createSyncedStore } from './createSyncedStore';
import {
  DEFAULT_COLOURS,
  defaultSettings,
  initialSettingsState,
  nextUpdatedAt,
  readSettingsState,
  settingsStateWins,
  type Settings,
  type SettingsState,
} from './settingsModel';
import { fitsInStorage, readJson, STORAGE_KEYS } from './storage';

export const SETTINGS_CHANNEL = 'tavrelin-settings';

/** The received state when it wins over the current one, keeping this window's ready flag. */
function acceptSettings(current: SettingsState, received: unknown): SettingsState | null {
  const incoming = readSettingsState(received);
  return incoming && settingsStateWins(incoming, current) ? { ...incoming, ready: current.ready } : null;
}

export const settingsStore = createSyncedStore<SettingsState>({
  channel: SETTINGS_CHANNEL,
  mirrorKey: STORAGE_KEYS.settings,
  load: () => acceptSettings(initialSettingsState(), readJson(STORAGE_KEYS.settings)) ?? initialSettingsState(),
  accept: acceptSettings,
  // A window that never changed its settings stays silent, so a fresh window
  // never overwrites an older one with defaults.
  answer: (state) => (state.revision > 0 ? state : null),
  afterStart: (store) => store.set({ ...store.getSnapshot(), ready: true }),
});

function commit(settings: Settings): void {
  const current = settingsStore.getSnapshot();
  settingsStore.commit({ revision: current.revision + 1, updatedAt: nextUpdatedAt(current.updatedAt, Date.now()), settings, ready: current.ready });
}

/** Detaches this window's store from the channel (tests; a window never needs it). */
export const stopSettingsChannel = (): void => settingsStore.stopChannel();

export function getSettings(): Settings {
  return settingsStore.getSnapshot().settings;
}

/** Whether the settings with this patch still fit in storage (checked before storing a logo). */
export function settingsPatchFits(patch: Partial<Settings>): boolean {
  const current = settingsStore.getSnapshot();
  const next = { revision: current.revision + 1, updatedAt: current.updatedAt, settings: { ...current.settings, ...patch }, ready: current.ready };
  return fitsInStorage({ [STORAGE_KEYS.settings]: JSON.stringify(next).length });
}

export const settingsActions = {
  /** Shallow-merges the patch into the settings. */
  update(patch: Partial<Settings>): void {
    commit({ ...getSettings(), ...patch });
  },
  restoreDefaultColours(): void {
    commit({ ...getSettings(), colours: { ...DEFAULT_COLOURS } });
  },
  /** Every preference back to its default; the time format is detected again. */
  resetAll(): void {
    commit(defaultSettings());
  },
  addMessagePreset(text: string): boolean {
    const trimmed = text.trim();
    if (!trimmed) return false;
    commit({ ...getSettings(), messagePresets: [...getSettings().messagePresets, trimmed] });
    return true;
  },
  updateMessagePreset(index: number, text: string): boolean {
    const trimmed = text.trim();
    const presets = getSettings().messagePresets;
    if (!trimmed || !Number.isInteger(index) || index < 0 || index >= presets.length) return false;
    commit({ ...getSettings(), messagePresets: presets.map((p, i) => (i === index ? trimmed : p)) });
    return true;
  },
  /**
   * Replaces the preset that read `original` when the editor opened, wherever
   * it stands now (another window may have moved or removed presets since).
   * False when it is gone.
   */
  replaceMessagePreset(original: string, text: string): boolean {
    return settingsActions.updateMessagePreset(getSettings().messagePresets.indexOf(original), text);
  },
  removeMessagePreset(index: number): boolean {
    const presets = getSettings().messagePresets;
    if (!Number.isInteger(index) || index < 0 || index >= presets.length) return false;
    commit({ ...getSettings(), messagePresets: presets.filter((_, i) => i !== index) });
    return true;
  },
  moveMessagePreset(from: number, to: number): boolean {
    const presets = getSettings().messagePresets;
    const inside = (i: number) => Number.isInteger(i) && i >= 0 && i < presets.length;
    if (!inside(from) || !inside(to) || from === to) return false;
    const next = [...presets];
    const [moved] = next.splice(from, 1);
    next.splice(to, 0, moved);
    commit({ ...getSettings(), messagePresets: next });
    return true;
  },
};

/** For screens: the settings, whether they have loaded, and the actions. */
export function useSettings(): { settings: Settings; ready: boolean; actions: typeof settingsActions } {
  const state = useStore(settingsStore);
  return { settings: state.settings, ready: state.ready, actions: settingsActions };
}
