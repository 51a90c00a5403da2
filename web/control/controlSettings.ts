// The remote control settings as the host keeps them (remote-control.json in
// its config folder), read and changed through three native commands. The
// host applies a change at once: it restarts its listener and answers the
// new settings with whether it is listening, on which addresses, or why not.

import { createStore } from '../stores/createStore';
import { invokeNative, isInsideHost } from '../platform/native';
import { isRecord } from '../formats/records';

export interface ControlSettings {
  enabled: boolean;
  port: number;
  allowNetwork: boolean;
  key: string;
  listening: boolean;
  /** Why the listener is not running, or null. */
  error: string | null;
  /** Base addresses a controller can use, e.g. "http://127.0.0.1:47290". */
  addresses: string[];
}

export interface ControlSettingsView {
  phase: 'loading' | 'ready' | 'unavailable' | 'failed';
  settings: ControlSettings | null;
  busy: boolean;
  /** The last failure to show, or null. */
  error: string | null;
}

export const PORT_MIN = 1024;
export const PORT_MAX = 65_535;
export const DEFAULT_CONTROL_PORT = 47_290;

export const SETTINGS_TEXT = {
  unavailable: 'Remote control is available in the desktop app.',
  loadFailed: 'Tavrelin could not read the remote control settings.',
  saveFailed: 'Tavrelin could not change the remote control settings.',
  port: `Choose a port from ${PORT_MIN} to ${PORT_MAX}.`,
} as const;

/** A typed port, or null when it is not a whole number in range. */
export function parsePort(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d{1,5}$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return port >= PORT_MIN && port <= PORT_MAX ? port : null;
}

/** The host's answer, or null when it is not one. */
export function readControlSettings(value: unknown): ControlSettings | null {
  if (!isRecord(value)) return null;
  const { enabled, port, allowNetwork, key, listening, error, addresses } = value;
  if (typeof enabled !== 'boolean' || typeof allowNetwork !== 'boolean' || typeof listening !== 'boolean') return null;
  if (typeof port !== 'number' || !Number.isInteger(port) || typeof key !== 'string') return null;
  return {
    enabled,
    port,
    allowNetwork,
    key,
    listening,
    error: typeof error === 'string' && error.trim() !== '' ? error : null,
    addresses: Array.isArray(addresses) ? addresses.filter((a): a is string => typeof a === 'string' && /^https?:\/\//.test(a)) : [],
  };
}

/** The sentence of a refused native call, or the fallback. */
function sentence(failure: unknown, fallback: string): string {
  return typeof failure === 'string' && failure.trim() !== '' ? failure : fallback;
}

export interface ControlSettingsDeps {
  insideHost(): boolean;
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

const hostDeps: ControlSettingsDeps = { insideHost: isInsideHost, invoke: (name, args) => invokeNative(name, args) };

export function createControlSettings(deps: ControlSettingsDeps = hostDeps) {
  const store = createStore<ControlSettingsView>({ load: () => ({ phase: 'loading', settings: null, busy: false, error: null }) });
  const patch = (next: Partial<ControlSettingsView>) => store.set({ ...store.getSnapshot(), ...next });

  const call = async (name: string, args: Record<string, unknown>, fallback: string): Promise<boolean> => {
    if (!deps.insideHost()) {
      patch({ phase: 'unavailable', busy: false });
      return false;
    }
    patch({ busy: true, error: null });
    try {
      const settings = readControlSettings(await deps.invoke(name, args));
      if (!settings) throw fallback;
      patch({ phase: 'ready', settings, busy: false, error: null });
      return true;
    } catch (failure) {
      const ready = store.getSnapshot().settings !== null;
      patch({ phase: ready ? 'ready' : 'failed', busy: false, error: sentence(failure, fallback) });
      return false;
    }
  };

  return {
    store,
    load: () => call('get_control_settings', {}, SETTINGS_TEXT.loadFailed),
    /** Changes the switches and the port; the host restarts its listener. */
    save: (change: Partial<Pick<ControlSettings, 'enabled' | 'port' | 'allowNetwork'>>) => {
      const current = store.getSnapshot().settings;
      if (!current) return Promise.resolve(false);
      const next = { enabled: current.enabled, port: current.port, allowNetwork: current.allowNetwork, ...change };
      return call('set_control_settings', next, SETTINGS_TEXT.saveFailed);
    },
    regenerateKey: () => call('regenerate_control_key', {}, SETTINGS_TEXT.saveFailed),
  };
}

export type ControlSettingsModel = ReturnType<typeof createControlSettings>;

/** This window's remote control settings. */
export const controlSettings: ControlSettingsModel = createControlSettings();
