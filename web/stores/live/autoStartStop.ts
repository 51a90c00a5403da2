// Automatic start and stop of programmes: which programme to start (ready,
// Auto Start, scheduled at most five minutes ago, not tried yet in this page
// load; blocked by a live timer unless that timer is only the countdown to a
// scheduled start) and when a live programme with Auto Stop reaches its
// planned finish.
// The rule is pure; the shell runs it at once, every second and whenever the
// window becomes visible.

import { dateTimeToInstant } from '../../formats/programmeTime';
import { totalDuration } from '../programmes/itemList';
import type { Programme } from '../programmes/programmeModel';
import type { LiveSession } from './liveModel';

export const AUTO_START_WINDOW_MS = 5 * 60 * 1000;

export type AutomaticStep =
  | { kind: 'stop'; programme: Programme; sessionId: string }
  | { kind: 'start'; programme: Programme }
  | { kind: 'blocked'; programme: Programme };

export interface AutomaticInput {
  session: LiveSession | null;
  /** The programmes this window may see. */
  programmes: readonly Programme[];
  now: number;
  /** The main timer is live (a Quick Timer, a pre-event countdown, …). */
  timerLive: boolean;
  /** It is live only as a pre-event countdown, which gives way to the programme. */
  timerIsPreEventCountdown: boolean;
  /** Programme ids already tried in this page load. */
  tried: ReadonlySet<string>;
  /** Session ids already stopped automatically in this page load. */
  stopped: ReadonlySet<string>;
}

/** The programme's date and start time as an instant; null unless both are set. */
function plannedStart(programme: Programme): number | null {
  if (programme.date === '' || programme.startTime === '') return null;
  return dateTimeToInstant(programme.date, programme.startTime);
}

export function nextAutomaticStep(input: AutomaticInput): AutomaticStep | null {
  const { session, programmes, now } = input;
  if (session && session.status === 'live') {
    if (input.stopped.has(session.id)) return null;
    const programme = programmes.find((p) => p.id === session.programmeId);
    if (!programme || !programme.autoStop) return null;
    const start = plannedStart(programme);
    if (start === null || now < start + totalDuration(programme.items) * 1000) return null;
    return { kind: 'stop', programme, sessionId: session.id };
  }
  let chosen: { programme: Programme; start: number } | null = null;
  for (const programme of programmes) {
    if (programme.status !== 'ready' || !programme.autoStart || input.tried.has(programme.id)) continue;
    const start = plannedStart(programme);
    if (start === null || start > now || now - start > AUTO_START_WINDOW_MS) continue;
    if (!chosen || start < chosen.start) chosen = { programme, start };
  }
  if (!chosen) return null;
  const blocked = input.timerLive && !input.timerIsPreEventCountdown;
  return blocked ? { kind: 'blocked', programme: chosen.programme } : { kind: 'start', programme: chosen.programme };
}
