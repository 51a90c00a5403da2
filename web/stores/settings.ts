// The settings store: app-wide preferences, identical in every window. Loads
// lazily from its mirror key, then follows the `tavrelin-settings` channel;
// every action publishes the whole new state.

import { createStore, useStore } from './createStore';
import {
  DEFAULT_COLOURS,
  defaultSettings,
  initialSettingsState,
  readSettingsState,
  winsOver,
  type Settings,
  type SettingsState,
} from './settingsModel';
import { readJson, STORAGE_KEYS } from './storage';
import { createSyncChannel, type SyncChannel } from './syncChannel';
import { setWarningProvider } from './timer';

export const SETTINGS_CHANNEL = 'tavrelin-settings';

let channel: SyncChannel<SettingsState> | null = null;

/** Adopts a stored or received state when it wins; keeps this window's ready flag. */
function adopt(raw: unknown): void {
  const current = settingsStore.getSnapshot();
  const incoming = readSettingsState(raw);
  if (!incoming || !winsOver(incoming, current)) return;
  settingsStore.set({ ...incoming, ready: current.ready });
}

export const settingsStore = createStore<SettingsState>({
  load: () => {
    const initial = initialSettingsState();
    const stored = readSettingsState(readJson(STORAGE_KEYS.settings));
    return stored && winsOver(stored, initial) ? { ...stored, ready: false } : initial;
  },
  start: (store) => {
    // New countdowns take their warning thresholds from these settings:
    // custom amber/blink times in "custom" mode, automatic otherwise.
    setWarningProvider(() => store.getSnapshot().settings);
    channel = createSyncChannel<SettingsState>(SETTINGS_CHANNEL, STORAGE_KEYS.settings);
    channel.onState(adopt);
    channel.onRequest(() => {
      const state = store.getSnapshot();
      return state.revision > 0 ? state : null;
    });
    channel.start();
    store.set({ ...store.getSnapshot(), ready: true });
  },
});

function commit(settings: Settings): void {
  const current = settingsStore.getSnapshot();
  const next: SettingsState = { revision: current.revision + 1, updatedAt: Date.now(), settings, ready: current.ready };
  settingsStore.set(next);
  channel?.publish(next);
}

/** Detaches this window's store from the channel (tests; a window never needs it). */
export function stopSettingsChannel(): void {
  channel?.stop();
  channel = null;
}

export function getSettings(): Settings {
  return settingsStore.getSnapshot().settings;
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
