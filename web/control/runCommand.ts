// Runs a show controller's command through the same store actions as the
// operator's buttons, with the same preconditions. Where a button would be
// missing or disabled, the command is refused with a sentence the controller
// can show. With a programme live, the programme's own actions are used (as
// on the live console: "Start first item", "Reset item", the allocation
// adjustments); otherwise the Quick Timer's.

import type { LiveSession } from '../stores/live/liveModel';
import { currentIndex, currentItem, nextUpcoming } from '../stores/live/liveRules';
import type { TimerActions } from '../stores/timer';
import type { TimerState } from '../stores/timerRules';
import type { ControlCommand } from './verbs';

export const CONTROL_REFUSALS = {
  timerAlreadyLive: 'The timer is already live.',
  timerNotRunning: 'The timer is not running.',
  timerNotPaused: 'The timer is not paused.',
  noTimer: 'No timer is live.',
  noProgramme: 'No programme is live.',
  notStarted: 'The programme has not started yet.',
  nothingToStart: 'The programme has no item left to start.',
  firstItem: 'This is the first item of the programme.',
  lastItem: 'This is the last item. End the programme in Tavrelin.',
  noMessage: 'There is no message to clear.',
  failed: 'Tavrelin could not complete that action.',
} as const;

export type CommandOutcome = { ok: true } | { ok: false; error: string };

export interface ControlActions {
  timer(): TimerState;
  /** The live programme session, or null when none is live. */
  session(): LiveSession | null;
  timerActions: Pick<TimerActions, 'start' | 'pause' | 'resume' | 'toggle' | 'adjust' | 'reset' | 'setMessage' | 'clearMessage'>;
  live: {
    startFirstItem(): boolean;
    nextItem(): boolean;
    previousItem(): boolean;
    adjust(seconds: number): boolean;
    resetItem(): boolean;
    resumeSession(): boolean;
  };
  /** The length a Quick Timer start uses for a set duration. */
  quickTimerSeconds(seconds: number): number;
  setBlackoutEverywhere(on: boolean): void;
  identifyEverywhere(): void;
}

const OK: CommandOutcome = { ok: true };
const refuse = (error: string): CommandOutcome => ({ ok: false, error });
/** A store action that answered false did nothing: report it rather than claim success. */
const done = (changed: boolean): CommandOutcome => (changed ? OK : refuse(CONTROL_REFUSALS.failed));

function start(a: ControlActions): CommandOutcome {
  const session = a.session();
  const timer = a.timer();
  if (session) {
    if (session.currentItemId === null) {
      return nextUpcoming(session, -1) ? done(a.live.startFirstItem()) : refuse(CONTROL_REFUSALS.nothingToStart);
    }
    // A started programme whose countdown was ended elsewhere counts its current item again.
    if (timer.live) return refuse(CONTROL_REFUSALS.timerAlreadyLive);
    return done(a.live.resumeSession());
  }
  if (timer.live) return refuse(CONTROL_REFUSALS.timerAlreadyLive);
  return done(a.timerActions.start(a.quickTimerSeconds(timer.originalDuration)));
}

function adjust(a: ControlActions, seconds: number): CommandOutcome {
  const session = a.session();
  if (session && currentItem(session)) return done(a.live.adjust(seconds));
  if (!a.timer().live) return refuse(CONTROL_REFUSALS.noTimer);
  return done(a.timerActions.adjust(seconds));
}

function reset(a: ControlActions): CommandOutcome {
  const session = a.session();
  if (session) return currentItem(session) ? done(a.live.resetItem()) : refuse(CONTROL_REFUSALS.notStarted);
  if (!a.timer().live) return refuse(CONTROL_REFUSALS.noTimer);
  return done(a.timerActions.reset());
}

function next(a: ControlActions): CommandOutcome {
  const session = a.session();
  if (!session) return refuse(CONTROL_REFUSALS.noProgramme);
  if (session.currentItemId === null) {
    return nextUpcoming(session, -1) ? done(a.live.startFirstItem()) : refuse(CONTROL_REFUSALS.nothingToStart);
  }
  // Ending a programme asks for confirmation on the console; a controller cannot answer it.
  if (!nextUpcoming(session)) return refuse(CONTROL_REFUSALS.lastItem);
  return done(a.live.nextItem());
}

function previous(a: ControlActions): CommandOutcome {
  const session = a.session();
  if (!session) return refuse(CONTROL_REFUSALS.noProgramme);
  if (session.currentItemId === null) return refuse(CONTROL_REFUSALS.notStarted);
  if (currentIndex(session) <= 0) return refuse(CONTROL_REFUSALS.firstItem);
  return done(a.live.previousItem());
}

/** Runs one checked command; never throws. */
export function runCommand(command: ControlCommand, a: ControlActions): CommandOutcome {
  try {
    switch (command.verb) {
      case 'start':
        return start(a);
      case 'pause':
        return a.timer().endsAt === null ? refuse(CONTROL_REFUSALS.timerNotRunning) : done(a.timerActions.pause());
      case 'resume': {
        const timer = a.timer();
        if (!timer.live) return refuse(CONTROL_REFUSALS.noTimer);
        return timer.endsAt !== null ? refuse(CONTROL_REFUSALS.timerNotPaused) : done(a.timerActions.resume());
      }
      case 'toggle':
        return a.timer().live ? done(a.timerActions.toggle()) : refuse(CONTROL_REFUSALS.noTimer);
      case 'adjust':
        return adjust(a, command.seconds);
      case 'reset':
        return reset(a);
      case 'next':
        return next(a);
      case 'previous':
        return previous(a);
      case 'message-show':
        return done(a.timerActions.setMessage(command.text));
      case 'message-clear':
        return a.timer().message === '' ? refuse(CONTROL_REFUSALS.noMessage) : done(a.timerActions.clearMessage());
      case 'blackout':
        a.setBlackoutEverywhere(command.on);
        return OK;
      case 'identify':
        a.identifyEverywhere();
        return OK;
    }
  } catch (error) {
    console.error('[Tavrelin] control action failed', error);
    return refuse(CONTROL_REFUSALS.failed);
  }
}
