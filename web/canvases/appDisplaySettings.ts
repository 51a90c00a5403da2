// The application-wide settings a display follows: warning colours, ticker
// defaults and the warning pulse.

import { useSyncExternalStore } from 'react';
import { DEFAULT_COLOURS, isHexColour, type AppDisplaySettings } from '../stores/outputsModel';
import { readRaw, STORAGE_KEYS } from '../stores/storage';

export type DisplaySettings = AppDisplaySettings & { warningPulse: boolean };

export const DEFAULT_DISPLAY_SETTINGS: DisplaySettings = {
  colours: { ...DEFAULT_COLOURS },
  tickerPosition: 'bottom',
  tickerSpeed: 'normal',
  messageSize: 'medium',
  warningPulse: true,
};

function pick<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

export function displaySettingsFrom(stored: unknown): DisplaySettings {
  const state = typeof stored === 'object' && stored !== null ? (stored as { settings?: unknown }) : {};
  const s = typeof state.settings === 'object' && state.settings !== null ? (state.settings as Record<string, unknown>) : {};
  const c = typeof s.colours === 'object' && s.colours !== null ? (s.colours as Record<string, unknown>) : {};
  const d = DEFAULT_DISPLAY_SETTINGS;
  return {
    colours: {
      green: isHexColour(c.green) ? c.green : d.colours.green,
      amber: isHexColour(c.amber) ? c.amber : d.colours.amber,
      red: isHexColour(c.red) ? c.red : d.colours.red,
    },
    tickerPosition: pick(s.tickerPosition, ['top', 'bottom'], d.tickerPosition),
    tickerSpeed: pick(s.tickerSpeed, ['slow', 'normal', 'fast'], d.tickerSpeed),
    messageSize: pick(s.messageSize, ['small', 'medium', 'large'], d.messageSize),
    warningPulse: typeof s.warningPulse === 'boolean' ? s.warningPulse : d.warningPulse,
  };
}

let cached: { raw: string | null; value: DisplaySettings } | null = null;

function read(): DisplaySettings {
  const raw = readRaw(STORAGE_KEYS.settings);
  if (cached && cached.raw === raw) return cached.value;
  let parsed: unknown = null;
  try {
    parsed = raw === null ? null : JSON.parse(raw);
  } catch {
    parsed = null;
  }
  cached = { raw, value: displaySettingsFrom(parsed) };
  return cached.value;
}

function subscribe(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === STORAGE_KEYS.settings) listener();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}

export function useDisplaySettings(): DisplaySettings {
  return useSyncExternalStore(subscribe, read, read);
}
