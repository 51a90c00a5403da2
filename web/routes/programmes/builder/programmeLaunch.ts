// How the Builder hands a programme to the live session: whether it may be
// launched now, launching it, and passing a saved programme to the schedule
// of its live session.

import { mayLaunchProgramme } from '../../../stores/live/liveAccess';
import { launch, updateSchedule, useActiveSession } from '../../../stores/live/liveSession';
import type { Programme } from '../../../stores/programmes/programmeModel';

export interface LaunchState {
  /** This programme is the one live now. */
  isLive: boolean;
  /** Why "Launch Programme" is disabled, or null. */
  blockedReason: string | null;
}

export function useLaunchState(programme: Programme): LaunchState {
  const session = useActiveSession();
  const isLive = !!session && session.programmeId === programme.id;
  let blockedReason: string | null = null;
  if (programme.items.length === 0) blockedReason = 'Add at least one programme item before launching.';
  else if (session && !isLive) blockedReason = `End ${session.programmeName} before launching another programme.`;
  return { isLive, blockedReason };
}

/** Passes a saved programme to its live session (acts only while it is live and not yet started). */
export function passToSchedule(programme: Programme): void {
  updateSchedule(programme);
}

/** Launches the programme; false when the live session refused. */
export function launchProgramme(programme: Programme): boolean {
  if (!mayLaunchProgramme(programme)) return false;
  return launch(programme) !== null;
}
