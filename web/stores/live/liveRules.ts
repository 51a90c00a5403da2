// Pure rules of a live run: building a session from a programme, the item
// steps (begin, complete, skip, finish), reordering, and the readers the
// console shows (position, next item, counts, projection, variance). The
// store (liveSession.ts) applies them and adds the timer, the activity log,
// storage and macros.

import { formatMinutesLabel } from '../../formats/duration';
import type { Programme } from '../programmes/programmeModel';
import type { LiveItem, LiveSession } from './liveModel';

// ------------------------------------------------------------- building

export function buildSession(
  programme: Programme,
  scheduledStart: number | null,
  now: number,
  newId: (prefix: 'ls' | 'lsi') => string,
): LiveSession {
  const items: LiveItem[] = [...programme.items]
    .sort((a, b) => a.order - b.order)
    .map((source) => {
      const planned = Math.max(0, Math.round(Number.isFinite(source.durationSeconds) ? source.durationSeconds : 0));
      const item: LiveItem = {
        id: newId('lsi'),
        programmeItemId: source.id,
        title: source.title,
        plannedDuration: planned,
        adjustedDuration: planned,
        pacePolicy: source.pacePolicy === 'protected' || source.pacePolicy === 'optional' ? source.pacePolicy : 'flexible',
        actualStart: null,
        actualEnd: null,
        actualDuration: null,
        status: 'upcoming',
      };
      const macro = typeof source.proPresenterMacroId === 'string' ? source.proPresenterMacroId.trim() : '';
      if (macro !== '') item.proPresenterMacroId = macro;
      return item;
    });
  return {
    id: newId('ls'),
    programmeId: programme.id,
    programmeName: programme.name,
    scheduledStart,
    actualStart: now,
    actualEnd: null,
    currentItemId: null,
    status: 'live',
    updatedAt: now,
    items,
  };
}

// ------------------------------------------------------------- readers

export function currentIndex(session: LiveSession): number {
  return session.currentItemId === null ? -1 : session.items.findIndex((item) => item.id === session.currentItemId);
}

export function currentItem(session: LiveSession): LiveItem | null {
  const index = currentIndex(session);
  return index < 0 ? null : session.items[index];
}

/** The first upcoming item after the current position (from the top without a current item). */
export function nextUpcoming(session: LiveSession, after: number = currentIndex(session)): LiveItem | null {
  for (let i = after + 1; i < session.items.length; i += 1) {
    if (session.items[i].status === 'upcoming') return session.items[i];
  }
  return null;
}

/** The upcoming item after the next one ("On deck"). */
export function onDeckItem(session: LiveSession): LiveItem | null {
  const next = nextUpcoming(session);
  if (!next) return null;
  return nextUpcoming(session, session.items.indexOf(next));
}

export interface LiveCounts {
  planned: number;
  completed: number;
  skipped: number;
  notRun: number;
  upcoming: number;
  remaining: number;
}

export function liveCounts(session: LiveSession): LiveCounts {
  const count = (status: LiveItem['status']) => session.items.filter((item) => item.status === status).length;
  const upcoming = count('upcoming');
  return {
    planned: session.items.length,
    completed: count('completed'),
    skipped: count('skipped'),
    notRun: count('not-run'),
    upcoming,
    remaining: upcoming + count('current'),
  };
}

// ------------------------------------------------------------- steps

const replaceItem = (session: LiveSession, id: string, change: (item: LiveItem) => LiveItem): LiveSession => ({
  ...session,
  items: session.items.map((item) => (item.id === id ? change(item) : item)),
});

/** The session with the current item changed; unchanged without a current item. */
export function updateCurrentItem(session: LiveSession, change: (item: LiveItem) => LiveItem): LiveSession {
  const current = currentItem(session);
  return current ? replaceItem(session, current.id, change) : session;
}

/** The current item completed at the instant; unchanged without a current item. */
export function completeCurrent(session: LiveSession, instant: number): LiveSession {
  const current = currentItem(session);
  if (!current) return session;
  return replaceItem(session, current.id, (item) => ({
    ...item,
    status: 'completed',
    actualEnd: instant,
    actualDuration: item.actualStart === null ? 0 : Math.round((instant - item.actualStart) / 1000),
  }));
}

/** Makes the item current from the instant; `timerRunId` names the main timer run counting it. */
export function makeCurrent(session: LiveSession, itemId: string, instant: number, timerRunId: string): LiveSession {
  const next = replaceItem(session, itemId, (item) => ({
    ...item,
    status: 'current',
    actualStart: instant,
    actualEnd: null,
    actualDuration: null,
    timerRunId,
  }));
  return { ...next, currentItemId: itemId };
}

/** Every upcoming item strictly between two positions becomes skipped. */
export function skipBetween(session: LiveSession, from: number, to: number): LiveSession {
  return {
    ...session,
    items: session.items.map((item, index) => (index > from && index < to && item.status === 'upcoming' ? { ...item, status: 'skipped' } : item)),
  };
}

/** The finished session: current item completed, upcoming items not run. */
export function finishSession(session: LiveSession, instant: number): LiveSession {
  const completed = completeCurrent(session, instant);
  return {
    ...completed,
    status: 'completed',
    actualEnd: instant,
    currentItemId: null,
    items: completed.items.map((item) => (item.status === 'upcoming' ? { ...item, status: 'not-run' } : item)),
  };
}

/** The moment a session was last known to be running (used after a crash). */
export function lastKnownRunningMoment(session: LiveSession): number {
  const current = currentItem(session);
  const start = current ? (current.actualStart ?? session.actualStart) : session.actualStart;
  return Math.max(start, session.updatedAt);
}

/**
 * The upcoming items in the given order, inside the positions upcoming items
 * hold; null unless the ids are exactly the upcoming ids, each once.
 */
export function reorderUpcomingItems(session: LiveSession, orderedIds: readonly string[]): LiveSession | null {
  const upcoming = session.items.filter((item) => item.status === 'upcoming');
  if (orderedIds.length !== upcoming.length || new Set(orderedIds).size !== orderedIds.length) return null;
  const byId = new Map(upcoming.map((item) => [item.id, item]));
  if (!orderedIds.every((id) => byId.has(id))) return null;
  let cursor = 0;
  const items = session.items.map((item) => (item.status === 'upcoming' ? byId.get(orderedIds[cursor++])! : item));
  return { ...session, items };
}

// ------------------------------------------------------------- projection

export interface Projection {
  varianceSeconds: number;
  projectedFinish: number;
  plannedFinish: number | null;
}

const totalPlanned = (session: LiveSession) => session.items.reduce((sum, item) => sum + item.plannedDuration, 0);

export function plannedFinish(session: LiveSession): number | null {
  return session.scheduledStart === null ? null : session.scheduledStart + totalPlanned(session) * 1000;
}

/** Variance and projected finish at an instant, from the current item's elapsed and the timer's remaining seconds. */
export function projectSession(session: LiveSession, instant: number, elapsedSeconds: number, remainingSeconds: number): Projection {
  const counted = (item: LiveItem) => item.status !== 'skipped' && item.status !== 'not-run';
  const index = currentIndex(session);
  let plannedElapsed: number;
  let stillToRun = 0;
  if (index < 0) {
    plannedElapsed = session.items.filter(counted).reduce((sum, item) => sum + item.plannedDuration, 0);
  } else {
    const current = session.items[index];
    plannedElapsed =
      session.items.slice(0, index).filter(counted).reduce((sum, item) => sum + item.plannedDuration, 0) +
      Math.min(Math.max(elapsedSeconds, 0), current.plannedDuration);
    stillToRun = session.items
      .slice(index + 1)
      .filter((item) => item.status === 'upcoming')
      .reduce((sum, item) => sum + item.adjustedDuration, 0);
  }
  const origin = session.scheduledStart ?? session.actualStart;
  const varianceSeconds = (instant - origin) / 1000 - plannedElapsed;
  const projectedFinish = session.actualEnd ?? instant + Math.max(remainingSeconds, 0) * 1000 + stillToRun * 1000;
  return { varianceSeconds, projectedFinish, plannedFinish: plannedFinish(session) };
}

/** The figures before the first item starts: on time, finishing the whole plan from the scheduled start (or now). */
export function projectBeforeStart(session: LiveSession, now: number): Projection {
  return {
    varianceSeconds: 0,
    projectedFinish: (session.scheduledStart ?? now) + totalPlanned(session) * 1000,
    plannedFinish: plannedFinish(session),
  };
}

/**
 * The programme's one answer to "are we late?": seconds the projected finish
 * lies after the planned finish (negative: before it). Without a planned
 * finish, the variance at the current item.
 */
export function finishVariance(projection: Projection): number {
  if (projection.plannedFinish !== null) return (projection.projectedFinish - projection.plannedFinish) / 1000;
  return projection.varianceSeconds;
}

/** Seconds the programme is projected to finish late, never below 0. */
export function projectedDelay(projection: Projection): number {
  return Math.max(0, finishVariance(projection));
}

export type VarianceTone = 'ontime' | 'behind' | 'ahead';

/** "ON TIME", "3 MIN BEHIND", "1 HR 2 MIN AHEAD": nearest minute, halves rounded up. */
export function varianceLabel(varianceSeconds: number): { text: string; tone: VarianceTone } {
  const minutes = Number.isFinite(varianceSeconds) ? Math.round(varianceSeconds / 60) : 0;
  if (minutes === 0) return { text: 'ON TIME', tone: 'ontime' };
  const label = formatMinutesLabel(Math.abs(minutes) * 60);
  return minutes > 0 ? { text: `${label} BEHIND`, tone: 'behind' } : { text: `${label} AHEAD`, tone: 'ahead' };
}
