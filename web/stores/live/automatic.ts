// Runs the automatic start and stop rule against this window's stores and
// keeps its marks ("tried", "stopped") for the life of the page, so each
// scheduled start is attempted once per page load. Notices for the operator
// are kept in a small store the shell shows.

import { recordActivity } from '../activity';
import { programmeActivity } from '../activityEntries';
import { createStore } from '../createStore';
import { getVisibleProgrammes } from '../programmes/programmes';
import { getTimerState, timerActions } from '../timer';
import { nextAutomaticStep } from './autoStartStop';
import { endProgramme, getActiveSession, isPreEventCountdown, start } from './liveSession';

export interface AutomaticNotice {
  id: number;
  title: 'Programme stopped' | 'Auto Start blocked' | 'Programme started';
  message: string;
  programmeId: string;
}

export const automaticNotices = createStore<readonly AutomaticNotice[]>({ load: () => [] });

const tried = new Set<string>();
const stopped = new Set<string>();
let nextNoticeId = 1;

function notify(title: AutomaticNotice['title'], message: string, programmeId: string): void {
  automaticNotices.set([...automaticNotices.getSnapshot(), { id: nextNoticeId++, title, message, programmeId }]);
}

export function dismissAutomaticNotice(id: number): void {
  automaticNotices.set(automaticNotices.getSnapshot().filter((notice) => notice.id !== id));
}

/** One check: stops or starts at most one programme. */
export function runAutomaticCheck(now: number = Date.now()): void {
  const timer = getTimerState();
  const step = nextAutomaticStep({
    session: getActiveSession(),
    programmes: getVisibleProgrammes(),
    now,
    timerLive: timer.live,
    timerIsPreEventCountdown: isPreEventCountdown(timer),
    tried,
    stopped,
  });
  if (!step) return;
  const { programme } = step;
  if (step.kind === 'stop') {
    stopped.add(step.sessionId);
    endProgramme();
    recordActivity(programmeActivity.stoppedAutomatically(programme.name));
    notify('Programme stopped', `${programme.name} reached its planned finish.`, programme.id);
    return;
  }
  tried.add(programme.id);
  if (step.kind === 'blocked') {
    recordActivity(programmeActivity.automaticStartBlocked(programme.name));
    notify('Auto Start blocked', `${programme.name} could not start because another timer is live.`, programme.id);
    return;
  }
  // A countdown to the scheduled start has done its work: it ends (with its
  // message) and the programme takes the timer.
  if (isPreEventCountdown(getTimerState())) timerActions.end();
  if (start(programme)) notify('Programme started', `${programme.name} started automatically.`, programme.id);
}

/** For tests: forget the marks of this page load. */
export function resetAutomaticMarks(): void {
  tried.clear();
  stopped.clear();
  automaticNotices.set([]);
}
