// The sidebar's live indicator: while timing is under way, a card with the
// main timer's remaining time and a way back to the page that operates it.
// Shown in the expanded sidebar only.

import { Link, useRouterState } from '@tanstack/react-router';
import { useActiveSession } from '../stores/live/liveSession';
import { useTimer } from '../stores/useTimer';
import { buttonClasses, cx } from '../ui';
import { liveIndicatorFor } from './liveIndicatorRules';

export function LiveIndicator({ collapsed }: { collapsed: boolean }) {
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const timer = useTimer();
  const session = useActiveSession();
  if (collapsed) return null;
  const indicator = liveIndicatorFor({ pathname, timerLive: timer.state.live, liveProgrammeId: session?.programmeId ?? null });
  if (!indicator) return null;
  const running = timer.phase === 'running' || timer.phase === 'overtime';
  return (
    <section aria-label={indicator.label} className="mx-3 mb-3 rounded-lg border border-line bg-surface-2 p-3" data-testid="live-indicator">
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-2 text-xs font-semibold uppercase tracking-wider text-danger-text">
          <span className={cx('h-2 w-2 rounded-full bg-danger', running && 'animate-pulse')} aria-hidden="true" />
          {indicator.label}
        </span>
        <span className={cx('font-mono text-base font-semibold tabular-nums', timer.remaining <= 0 ? 'text-danger-text' : 'text-fg')}>{timer.clock}</span>
      </div>
      <Link to={indicator.to} className={buttonClasses('secondary', 'sm', 'mt-2.5 w-full')}>
        {indicator.action}
      </Link>
    </section>
  );
}
