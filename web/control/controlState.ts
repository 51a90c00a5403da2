// The state a show controller reads: the main countdown, the live programme,
// the stage message and the outputs' blackout, as one JSON object. Built
// from the stores' snapshots by pure functions. The part that only changes
// when a store changes (the "settled" part) decides when a new revision is
// pushed; the remaining time is added at the moment the state is sent.

import { formatTimerClock } from '../formats/timerClock';
import type { LiveItem, LiveSession } from '../stores/live/liveModel';
import { currentIndex, currentItem, nextUpcoming } from '../stores/live/liveRules';
import type { OutputRecord } from '../stores/outputsModel';
import { remainingSeconds, type TimerState } from '../stores/timerRules';

export type ControlTimerPhase = 'idle' | 'running' | 'paused' | 'finished';

export interface ControlItem {
  id: string;
  title: string;
  /** The item's allocation. */
  durationSeconds: number;
}

export interface ControlProgramme {
  id: string;
  name: string;
  /** False while the programme waits for its first item. */
  started: boolean;
  /** 1-based position of the current item; 0 before the start. */
  position: number;
  count: number;
  current: ControlItem | null;
  next: ControlItem | null;
}

export interface SettledControlState {
  timer: {
    phase: ControlTimerPhase;
    durationMs: number;
    /** Remaining time at or below zero. */
    overtime: boolean;
    /** Epoch ms at which the remaining time reaches zero while counting, else null. */
    endsAt: number | null;
    /** Remaining ms while not counting (paused, idle, frozen overtime), else null. */
    heldMs: number | null;
  };
  programme: ControlProgramme | null;
  message: { text: string; visible: boolean; fullScreen: boolean };
  /** Every output is blacked out. */
  blackout: boolean;
  outputs: { id: string; name: string; enabled: boolean; blackout: boolean }[];
}

export interface ControlState extends Omit<SettledControlState, 'timer'> {
  revision: number;
  /** Epoch ms at which this copy was made; remainingMs and clock are as of then. */
  sentAt: number;
  timer: SettledControlState['timer'] & { remainingMs: number; clock: string };
}

/** Long texts are cut so the whole state stays far below the bridge's 64 KiB. */
export const TEXT_LIMITS = { message: 2000, name: 200 } as const;
export const MAX_REPORTED_OUTPUTS = 40;

function cut(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length <= max ? text : chars.slice(0, max).join('');
}

function controlItem(item: LiveItem | null): ControlItem | null {
  return item ? { id: item.id, title: cut(item.title, TEXT_LIMITS.name), durationSeconds: item.adjustedDuration } : null;
}

export function programmeState(session: LiveSession | null): ControlProgramme | null {
  if (!session || session.status !== 'live') return null;
  const started = session.currentItemId !== null;
  const index = currentIndex(session);
  return {
    id: session.programmeId,
    name: cut(session.programmeName, TEXT_LIMITS.name),
    started,
    position: index + 1,
    count: session.items.length,
    current: controlItem(currentItem(session)),
    // Before the start, the item "Start first item" would begin.
    next: controlItem(started ? nextUpcoming(session) : nextUpcoming(session, -1)),
  };
}

export function timerPhase(timer: TimerState, remaining: number): ControlTimerPhase {
  if (!timer.live) return 'idle';
  if (remaining <= 0) return 'finished';
  return timer.endsAt === null ? 'paused' : 'running';
}

export function settledState(timer: TimerState, session: LiveSession | null, outputs: readonly OutputRecord[], now: number): SettledControlState {
  const remaining = remainingSeconds(timer, now);
  const counting = timer.endsAt !== null;
  return {
    timer: {
      phase: timerPhase(timer, remaining),
      durationMs: Math.round(timer.originalDuration * 1000),
      overtime: timer.live && remaining <= 0,
      endsAt: counting ? timer.endsAt : null,
      heldMs: counting ? null : Math.round(timer.storedRemaining * 1000),
    },
    programme: programmeState(session),
    message: {
      text: cut(timer.message, TEXT_LIMITS.message),
      visible: timer.message !== '',
      fullScreen: timer.message !== '' && timer.displayMode === 'message',
    },
    blackout: outputs.length > 0 && outputs.every((o) => o.blackout),
    outputs: outputs.slice(0, MAX_REPORTED_OUTPUTS).map((o) => ({ id: o.id, name: cut(o.name, TEXT_LIMITS.name), enabled: o.enabled, blackout: o.blackout })),
  };
}

/** The copy sent at `now`: the settled part with its revision and the remaining time of that moment. */
export function stampState(settled: SettledControlState, revision: number, now: number): ControlState {
  const remainingMs = settled.timer.endsAt !== null ? settled.timer.endsAt - now : settled.timer.heldMs ?? 0;
  return {
    revision,
    sentAt: now,
    ...settled,
    timer: { ...settled.timer, remainingMs: Math.round(remainingMs), clock: formatTimerClock(remainingMs / 1000) },
  };
}

/** When a counting timer next changes its settled part by itself (reaching zero), or null. */
export function nextSettledChange(settled: SettledControlState, now: number): number | null {
  const { endsAt, overtime } = settled.timer;
  if (endsAt === null || overtime || endsAt <= now) return null;
  return endsAt;
}
