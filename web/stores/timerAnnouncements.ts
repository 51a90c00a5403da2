// What the operator's screen reader hears about the main timer: the moments
// that matter (a minute left, time up, paused, resumed), never the seconds.

export interface AnnounceView {
  /** A timer is set up and live. */
  live: boolean;
  /** The clock is moving (running or counting on in overtime). */
  counting: boolean;
  remaining: number;
}

export const ANNOUNCEMENTS = {
  oneMinute: '1 minute remaining',
  timeUp: 'Time is up',
  paused: 'Timer paused',
  resumed: 'Timer resumed',
} as const;

/** The sentence for the change from one look at the timer to the next, or null. */
export function timerAnnouncement(previous: AnnounceView | null, next: AnnounceView): string | null {
  if (!previous || !previous.live || !next.live) return null;
  if (previous.counting && !next.counting) return ANNOUNCEMENTS.paused;
  if (!previous.counting && next.counting) return ANNOUNCEMENTS.resumed;
  if (!next.counting) return null;
  if (previous.remaining > 0 && next.remaining <= 0) return ANNOUNCEMENTS.timeUp;
  if (previous.remaining > 60 && next.remaining <= 60) return ANNOUNCEMENTS.oneMinute;
  return null;
}
