// "Unfinished live session": shown on the main pages while a programme is
// live, so the operator can go back to it or end it from anywhere.

import { useNavigate } from '@tanstack/react-router';
import { currentItem } from '../../stores/live/liveRules';
import { endProgramme, resumeSession, useActiveSession } from '../../stores/live/liveSession';
import { Button } from '../../ui';

export function UnfinishedSessionBanner() {
  const navigate = useNavigate();
  const session = useActiveSession();
  if (!session) return null;
  const current = currentItem(session);
  return (
    <section
      aria-label="Unfinished live session"
      className="mb-6 flex flex-wrap items-center justify-between gap-3 rounded-lg border border-warning bg-warning-soft px-4 py-3"
      data-testid="unfinished-session"
    >
      <div className="min-w-0">
        <p className="text-sm font-semibold text-warning-text">Unfinished live session</p>
        <p className="truncate text-sm font-medium text-fg">{session.programmeName}</p>
        <p className="truncate text-[13px] text-fg-muted">Current item: {current?.title ?? '—'}</p>
      </div>
      <div className="flex gap-2">
        <Button
          size="sm"
          variant="primary"
          onClick={() => {
            resumeSession();
            void navigate({ to: '/programmes/$programmeId/live', params: { programmeId: session.programmeId } });
          }}
        >
          Resume session
        </Button>
        <Button size="sm" variant="danger-ghost" onClick={() => endProgramme()}>
          End session
        </Button>
      </div>
    </section>
  );
}

/** The Quick Timer setup while a programme is live: only the way back to it. */
export function ProgrammeLiveView() {
  const navigate = useNavigate();
  const session = useActiveSession();
  if (!session) return null;
  return (
    <div className="mx-auto max-w-xl rounded-xl border border-line bg-surface p-8 text-center" data-testid="programme-live">
      <span className="inline-flex items-center gap-1.5 rounded-full bg-danger-soft px-2.5 py-1 text-xs font-semibold uppercase tracking-wider text-danger-text">
        <span className="h-2 w-2 rounded-full bg-danger" aria-hidden="true" />
        Programme Live
      </span>
      <h1 className="mt-4 text-xl font-semibold text-fg">{session.programmeName} is currently running.</h1>
      <p className="mt-2 text-sm text-fg-muted">Tavrelin runs one live session at a time. End the current programme before starting a Quick Timer.</p>
      <Button
        variant="primary"
        className="mt-6"
        onClick={() => void navigate({ to: '/programmes/$programmeId/live', params: { programmeId: session.programmeId } })}
      >
        Return to Programme
      </Button>
    </div>
  );
}
