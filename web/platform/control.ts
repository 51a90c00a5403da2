// The page's end of the remote-control link on the host's bridge object
// (see src/host/bridge.h):
//
//   controlRequest(requestId, verb, argsJson)   signal: a controller asks for
//                                               an action (main window only)
//   controlReply(requestId, ok, resultJson)     the state after the action, or
//                                               the JSON string of the refusal
//   controlState(stateJson)                     the whole state, on every change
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
}

export type ControlRequestHandler = (requestId: number, verb: string, argsJson: string) => void;

export interface ControlLink {
  reply(requestId: number, ok: boolean, result: unknown): void;
  /** Sends the state; answers false when it was not sent (too large). */
  pushState(state: unknown): boolean;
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
  return {
    reply(requestId, ok, result) {
      try {
        bridge.controlReply(requestId, ok, JSON.stringify(result));
      } catch (error) {
        console.error('[Tavrelin] control reply failed', error);
      }
    },
    pushState(state) {
      const json = JSON.stringify(state);
      if (utf8Length(json) > CONTROL_STATE_MAX_BYTES) {
        console.error('[Tavrelin] control state too large to send');
        return false;
      }
      try {
        bridge.controlState(json);
        return true;
      } catch (error) {
        console.error('[Tavrelin] control state could not be sent', error);
        return false;
      }
    },
  };
}

/** Connects this window's link, or answers null (not the host's main window, or a host without remote control). */
export async function connectControl(onRequest: ControlRequestHandler): Promise<ControlLink | null> {
  return linkToBridge(await hostBridge(), onRequest);
}
