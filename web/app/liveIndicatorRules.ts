// When the sidebar shows the live indicator, and what it says.

export interface LiveIndicatorInput {
  pathname: string;
  /** The main timer is not idle. */
  timerLive: boolean;
  /** The programme of the active live session, when one is active. */
  liveProgrammeId: string | null;
}

export interface LiveIndicator {
  label: 'Live Programme' | 'Live Timer';
  action: 'Return to Programme' | 'Return to Timer';
  to: string;
}

const trimSlash = (path: string) => (path.length > 1 ? path.replace(/\/+$/, '') : path);

/**
 * Shown while timing is under way, except on the page that operates it: the
 * programme's live console when a session is active, otherwise "/live".
 */
export function liveIndicatorFor({ pathname, timerLive, liveProgrammeId }: LiveIndicatorInput): LiveIndicator | null {
  const path = trimSlash(pathname);
  if (liveProgrammeId !== null) {
    const to = `/programmes/${encodeURIComponent(liveProgrammeId)}/live`;
    return path === to ? null : { label: 'Live Programme', action: 'Return to Programme', to };
  }
  if (!timerLive || path === '/live') return null;
  return { label: 'Live Timer', action: 'Return to Timer', to: '/live' };
}
