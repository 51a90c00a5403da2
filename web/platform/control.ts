// The page's end of the remote-control link on the host's bridge object
// (see src/host/bridge.h):
//
//   controlRequest(requestId, verb, argsJson)   signal: a controller asks for
//                                               an action (main window only)
//   controlReply(requestId, ok, resultJson)     the state after the action, or
//                                               the JSON string of the refusal
//   controlState(stateJson)                     the whole state, on every change
//   controlLink()                               where to publish the state
//                                               directly: {url, key, revision}
//                                               or null while the listener is off
//   controlLinkChanged(linkJson)                signal: the same, on every change
//
// Only the host's main window takes part; elsewhere, and in a plain browser,
// there is no link.

import { hostBridge } from './native';

/** The host refuses larger state pushes. */
export const CONTROL_STATE_MAX_BYTES = 64 * 1024;

interface ControlBridge {
  windowLabel: string;
  controlRequest: { connect(fn: (requestId: number, verb: string, argsJson: string) => void): void };
  controlReply(requestId: number, ok: boolean, resultJson: string): void;
  controlState(stateJson: string): void;
  controlLink?: (callback: (linkJson: string) => void) => void;
  controlLinkChanged?: { connect(fn: (linkJson: string) => void): void };
}

/** The listener's socket for this page: where, with the key of this run, and the revision to go on above. */
export interface PageLinkInfo {
  url: string;
  key: string;
  revision: number;
}

/** Reads the host's link description; null for "off" and for anything malformed. */
export function parsePageLink(json: unknown): PageLinkInfo | null {
  if (typeof json !== 'string') return null;
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { url, key, revision } = value as Record<string, unknown>;
  if (typeof url !== 'string' || !/^ws:\/\/127\.0\.0\.1:\d+\//.test(url)) return null;
  if (typeof key !== 'string' || key === '') return null;
  return { url, key, revision: typeof revision === 'number' && Number.isSafeInteger(revision) ? revision : 0 };
}

export type ControlRequestHandler = (requestId: number, verb: string, argsJson: string) => void;

export interface ControlLink {
  reply(requestId: number, ok: boolean, result: unknown): void;
  /** Sends the state; answers false when it was not sent (too large). */
  pushState(state: unknown): boolean;
  /** Sends state JSON already checked for size over the bridge. */
  pushStateJson(json: string): boolean;
  /**
   * Calls `fn` with the listener's socket for this page now and whenever it
   * changes (null while remote control is off). Answers false for a host
   * that does not offer one: then the bridge carries every state.
   */
  watchPageLink(fn: (link: PageLinkInfo | null) => void): boolean;
}

function isControlBridge(value: unknown): value is ControlBridge {
  if (typeof value !== 'object' || value === null) return false;
  const b = value as Partial<ControlBridge>;
  return (
    typeof b.controlRequest === 'object' &&
    b.controlRequest !== null &&
    typeof b.controlRequest.connect === 'function' &&
    typeof b.controlReply === 'function' &&
    typeof b.controlState === 'function'
  );
}

const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

/** The state as JSON, or null (logged) when it is over the host's limit. */
export function stateJson(state: unknown): string | null {
  const json = JSON.stringify(state);
  if (utf8Length(json) > CONTROL_STATE_MAX_BYTES) {
    console.error('[Tavrelin] control state too large to send');
    return null;
  }
  return json;
}

/** Wraps a bridge object that carries the control signals; null for any other object. */
export function linkToBridge(bridge: unknown, onRequest: ControlRequestHandler): ControlLink | null {
  if (!isControlBridge(bridge) || bridge.windowLabel !== 'main') return null;
  bridge.controlRequest.connect((requestId, verb, argsJson) => {
    try {
      onRequest(requestId, verb, argsJson);
    } catch (error) {
      console.error('[Tavrelin] control request failed', error);
    }
  });
  const pushStateJson = (json: string): boolean => {
    try {
      bridge.controlState(json);
      return true;
    } catch (error) {
      console.error('[Tavrelin] control state could not be sent', error);
      return false;
    }
  };
  return {
    reply(requestId, ok, result) {
      try {
        bridge.controlReply(requestId, ok, JSON.stringify(result));
      } catch (error) {
        console.error('[Tavrelin] control reply failed', error);
      }
    },
    pushState(state) {
      const json = stateJson(state);
      return json !== null && pushStateJson(json);
    },
    pushStateJson,
    watchPageLink(fn) {
      const read = bridge.controlLink;
      const changed = bridge.controlLinkChanged;
      if (typeof read !== 'function' || typeof changed?.connect !== 'function') return false;
      const tell = (json: unknown) => {
        try {
          fn(parsePageLink(json));
        } catch (error) {
          console.error('[Tavrelin] control link change failed', error);
        }
      };
      changed.connect(tell);
      read.call(bridge, tell);
      return true;
    },
  };
}

/** Connects this window's link, or answers null (not the host's main window, or a host without remote control). */
export async function connectControl(onRequest: ControlRequestHandler): Promise<ControlLink | null> {
  return linkToBridge(await hostBridge(), onRequest);
}
