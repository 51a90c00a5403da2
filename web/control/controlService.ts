// The page side of remote control in the host's main window: answers the
// host's control requests by running them through the store actions (with
// "Operator (from control)" as the actor of their activity entries) and
// pushes the control state on every change.

import { clampQuickTimerSeconds } from '../formats/quickTimerEntry';
import { connectControl, stateJson, type ControlLink } from '../platform/control';
import { withActivityActor } from '../stores/activity';
import { getActiveSession, liveActions, subscribeLiveSession } from '../stores/live/liveSession';
import { getOutputsState, identifyEveryOutput, setBlackoutOnEveryOutput, subscribeOutputs } from '../stores/outputs';
import { readSessionKey, SESSION_KEYS, writeSessionKey } from '../stores/storage';
import { getTimerState, subscribeTimer, timerActions } from '../stores/timer';
import { settledState } from './controlState';
import { createControlPublisher, type ControlPublisher } from './publisher';
import { runCommand, type ControlActions } from './runCommand';
import { createStatePath, type PageSocket } from './statePath';
import { parseCommand } from './verbs';

/** The actor of activity entries written for a show controller. */
export const CONTROL_ACTOR = 'Operator (from control)';

export const storeActions: ControlActions = {
  timer: getTimerState,
  session: getActiveSession,
  timerActions,
  live: liveActions,
  quickTimerSeconds: clampQuickTimerSeconds,
  setBlackoutEverywhere: (on) => {
    setBlackoutOnEveryOutput(on);
  },
  identifyEverywhere: identifyEveryOutput,
};

export interface ControlRequestAnswer {
  ok: boolean;
  /** The state after the action, or the refusal sentence. */
  result: unknown;
}

/** Checks and runs one request; the answer the host relays to the controller. */
export function answerRequest(verb: unknown, argsJson: unknown, publisher: ControlPublisher, actions: ControlActions = storeActions): ControlRequestAnswer {
  const parsed = parseCommand(verb, argsJson);
  if (!parsed.ok) return { ok: false, result: parsed.error };
  const outcome = withActivityActor(CONTROL_ACTOR, () => runCommand(parsed.command, actions));
  if (!outcome.ok) return { ok: false, result: outcome.error };
  return { ok: true, result: publisher.current() };
}

/**
 * `revisionFloor` is the revision the host already holds: a page that lost
 * its own count (storage cleared) still goes on above it.
 */
export function storePublisher(send: (state: unknown) => void, revisionFloor: () => number = () => 0): ControlPublisher {
  return createControlPublisher({
    settle: (now) => settledState(getTimerState(), getActiveSession(), getOutputsState().outputs, now),
    subscribe: (listener) => [subscribeTimer(listener), subscribeLiveSession(listener), subscribeOutputs(listener)],
    send,
    now: () => Date.now(),
    loadRevision: () => Math.max(Number(readSessionKey(SESSION_KEYS.controlRevision) ?? 0) || 0, revisionFloor()),
    saveRevision: (revision) => {
      writeSessionKey(SESSION_KEYS.controlRevision, String(revision));
    },
    defer: (fn) => queueMicrotask(fn),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  });
}

/**
 * Publishes while remote control is on: straight to the listener's socket
 * when the host offers one, else (and meanwhile) over the bridge. Each time
 * the listener starts, the current state goes out at once.
 */
export function publishThroughLink(
  connected: ControlLink,
  openSocket: (url: string) => PageSocket,
  publisher: ControlPublisher = windowPublisher(),
): ControlPublisher {
  const path = createStatePath({
    openSocket,
    sendOverBridge: (json) => connected.pushStateJson(json),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  });
  sendState = (json) => path.send(json);
  const watched = connected.watchPageLink((pageLink) => {
    publisher.stop();
    path.use(pageLink);
    if (!pageLink) return;
    revisionFloor = pageLink.revision;
    publisher.start();
  });
  // A host without the page socket: the bridge carries everything, always.
  if (!watched) publisher.start();
  return publisher;
}

// The window's one publisher, and where it sends once the link is up.
let sendState: (json: string) => void = () => {};
let revisionFloor = 0;
let publisherOfWindow: ControlPublisher | null = null;

/** The window's publisher, subscribed to the stores from the first call on. */
export function windowPublisher(): ControlPublisher {
  if (!publisherOfWindow) {
    publisherOfWindow = storePublisher(
      (state) => {
        const json = stateJson(state);
        if (json !== null) sendState(json);
      },
      () => revisionFloor,
    );
    publisherOfWindow.attach();
  }
  return publisherOfWindow;
}

let starting: Promise<boolean> | null = null;

/** Starts remote control once per window; answers whether this window serves it. */
export function startRemoteControl(): Promise<boolean> {
  if (starting) return starting;
  let link: ControlLink | null = null;
  let publisher: ControlPublisher | null = null;
  starting = connectControl((requestId, verb, argsJson) => {
    if (!link || !publisher) return;
    const answer = answerRequest(verb, argsJson, publisher);
    link.reply(requestId, answer.ok, answer.result);
  }).then(
    (connected) => {
      if (!connected) return false;
      link = connected;
      publisher = publishThroughLink(connected, (url) => new WebSocket(url), windowPublisher());
      return true;
    },
    (error: unknown) => {
      console.error('[Tavrelin] remote control unavailable', error);
      return false;
    },
  );
  return starting;
}
