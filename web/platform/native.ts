// The bridge to the desktop host. Inside the host, Qt injects a WebChannel
// transport into every page; the host registers one object, `tavrelinBridge`,
// that carries every call to the native command dispatcher:
//
//   bridge.windowLabel                         this window's label ("main", …)
//   bridge.invoke(callId, name, argsJson)      start a call
//   bridge.reply(callId, ok, resultJson)       signal: the JSON result, or the
//                                              JSON string of the error sentence
//
// A page has one channel: the host's /qwebchannel.js hands every
// `new QWebChannel(transport, …)` on the same transport that one channel, as
// a second channel would take the replies meant for the first.
//
// In a plain browser there is no transport and every call is refused, so
// callers fall back to browser behaviour.

interface QtBridge {
  windowLabel: string;
  invoke(callId: number, name: string, argsJson: string): void;
  reply: { connect(fn: (callId: number, ok: boolean, resultJson: string) => void): void };
}

interface QWebChannelCtor {
  new (transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void): unknown;
}

declare global {
  interface Window {
    qt?: { webChannelTransport?: unknown };
    QWebChannel?: QWebChannelCtor;
  }
}

import { CALL_TIMED_OUT, callLimitMs, CONNECT_LIMIT_MS } from './callLimits';

export const NOT_IN_HOST = 'Tavrelin desktop features are not available in this browser.';

export function isInsideHost(): boolean {
  try {
    return typeof window !== 'undefined' && !!window.qt && !!window.qt.webChannelTransport;
  } catch {
    return false;
  }
}

let bridgePromise: Promise<QtBridge> | null = null;
let nextCallId = 1;
const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();

function loadWebChannelScript(): Promise<void> {
  if (window.QWebChannel) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = '/qwebchannel.js';
    script.onload = () => resolve();
    script.onerror = () => reject(new Error('bridge script unavailable'));
    document.head.appendChild(script);
  });
}

function connectBridge(): Promise<QtBridge> {
  if (bridgePromise) return bridgePromise;
  bridgePromise = loadWebChannelScript().then(
    () =>
      new Promise<QtBridge>((resolve, reject) => {
        const Ctor = window.QWebChannel;
        if (!Ctor || !window.qt?.webChannelTransport) {
          reject(new Error('bridge unavailable'));
          return;
        }
        new Ctor(window.qt.webChannelTransport, (channel) => {
          const bridge = channel.objects.tavrelinBridge as QtBridge | undefined;
          if (!bridge) {
            reject(new Error('bridge unavailable'));
            return;
          }
          bridge.reply.connect((callId, ok, resultJson) => {
            const call = pending.get(callId);
            if (!call) return;
            pending.delete(callId);
            let value: unknown = null;
            try {
              value = JSON.parse(resultJson);
            } catch {
              value = ok ? null : 'Tavrelin could not complete that request.';
            }
            if (ok) call.resolve(value);
            else call.reject(value);
          });
          resolve(bridge);
        });
      }),
  );
  bridgePromise.catch(() => {
    bridgePromise = null;
  });
  return bridgePromise;
}

/**
 * Calls a native command by name. Resolves with its JSON result; rejects with
 * the host's error sentence (a plain string), never an Error object. A command
 * that does not answer within its limit (callLimits.ts) rejects with
 * CALL_TIMED_OUT; a late answer is then ignored.
 */
export async function invokeNative<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!isInsideHost()) throw NOT_IN_HOST;
  let bridge: QtBridge;
  let connectTimer: ReturnType<typeof setTimeout> | null = null;
  try {
    bridge = await Promise.race([
      connectBridge(),
      new Promise<never>((_, reject) => {
        connectTimer = setTimeout(() => reject(CALL_TIMED_OUT), CONNECT_LIMIT_MS);
      }),
    ]);
  } catch (error) {
    throw error === CALL_TIMED_OUT ? CALL_TIMED_OUT : NOT_IN_HOST;
  } finally {
    if (connectTimer !== null) clearTimeout(connectTimer);
  }
  const callId = nextCallId++;
  const limit = callLimitMs(name);
  return new Promise<T>((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const settle = () => {
      if (timer !== null) clearTimeout(timer);
      pending.delete(callId);
    };
    pending.set(callId, {
      resolve: (value) => {
        settle();
        resolve(value as T);
      },
      reject: (error) => {
        settle();
        reject(error);
      },
    });
    if (limit !== null) {
      timer = setTimeout(() => {
        if (!pending.has(callId)) return;
        pending.delete(callId);
        console.error(`[Tavrelin] Native command timed out: ${name}`);
        reject(CALL_TIMED_OUT);
      }, limit);
    }
    try {
      bridge.invoke(callId, name, JSON.stringify(args));
    } catch {
      settle();
      reject('Tavrelin could not complete that request.');
    }
  });
}

/** The host's bridge object, for features that use its own signals and slots; null in a browser. */
export async function hostBridge(): Promise<unknown> {
  if (!isInsideHost()) return null;
  try {
    return await connectBridge();
  } catch {
    return null;
  }
}

/** This window's label inside the host ("main", "tavrelin-output-…"), or null in a browser. */
export async function hostWindowLabel(): Promise<string | null> {
  if (!isInsideHost()) return null;
  try {
    return (await connectBridge()).windowLabel;
  } catch {
    return null;
  }
}
