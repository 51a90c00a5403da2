// The live programme console: the operator steps through the running order,
// adjusts the current item's allocation, watches the projection and recovers
// pace. Every item that becomes current restarts the one main countdown.

import { Link, useNavigate, useParams } from '@tanstack/react-router';
import { useEffect, useState } from 'react';
import { formatDurationClock } from '../../formats/duration';
import type { LiveSession } from '../../stores/live/liveModel';
import { currentIndex, currentItem, liveCounts, nextUpcoming, onDeckItem, projectBeforeStart, projectedDelay, projectSession } from '../../stores/live/liveRules';
import { adjust, endProgramme, nextItem, previousItem, resetItem, resumeSession, startFirstItem, useActiveSession } from '../../stores/live/liveSession';
import { computeRecoveryPlan } from '../../stores/live/paceRecovery';
import { openStageDisplay } from '../../stores/outputsService';
import { useProgramme } from '../../stores/programmes/programmes';
import { useSettings } from '../../stores/settings';
import { timerActions } from '../../stores/timer';
import { useTimer } from '../../stores/useTimer';
import { Button, Card, Dialog, Page, buttonClasses, cx } from '../../ui';
import { CountdownDigits } from '../live/CountdownDigits';
import { LiveBadge } from '../live/LiveBadge';
import { QuickMessages } from '../live/QuickMessages';
import { OutputPreviewPanel, StageDisplayButtons, useStageDisplayOnMainTimer } from '../outputs/StageDisplayPanels';
import { noteEndedProgramme } from '../programmes/endedProgramme';
import { endProgrammeText, itemPositionText } from './consoleText';
import { LATE_WARNING_SECONDS, LateWarningCard, PaceRecoveryCard, RecoveryDialog } from './PaceRecovery';
import { PreEventCountdownCard } from './PreEventCountdownCard';
import { ProgrammeColumn } from './ProgrammeColumn';
import { ProgrammeStatusCard } from './ProgrammeStatusCard';
import { TeamRequestsSlot } from '../../collaboration/TeamRequestsPanel';

const ADJUST_MINUTES = [1, 5, 10, 20] as const;

export default function LiveProgrammePage() {
  const { programmeId = '' } = useParams({ strict: false }) as { programmeId?: string };
  const active = useActiveSession();
  const session = active && active.programmeId === programmeId ? active : null;
  useStageDisplayOnMainTimer();

  const currentId = session?.currentItemId ?? null;
  useEffect(() => {
    if (currentId !== null) resumeSession();
  }, [currentId]);

  if (!session) {
    return (
      <Page width="narrow">
        <Card className="p-8 text-center">
          <h1 className="text-lg font-semibold text-fg">No live session</h1>
          <p className="mt-2 text-sm text-fg-muted">This programme is not currently live. Open the pre-live check to start it.</p>
          <Link to="/programmes/$programmeId/start" params={{ programmeId }} className={cx(buttonClasses('primary', 'md'), 'mt-5')}>
            Go to pre-live
          </Link>
        </Card>
      </Page>
    );
  }
  return <LiveConsole session={session} />;
}

function LiveConsole({ session }: { session: LiveSession }) {
  const navigate = useNavigate();
  const { settings } = useSettings();
  const timer = useTimer();
  const programme = useProgramme(session.programmeId);
  const [confirmingEnd, setConfirmingEnd] = useState(false);
  const [recovering, setRecovering] = useState(false);

  const started = session.currentItemId !== null;
  const index = currentIndex(session);
  const current = currentItem(session);
  const firstUpcoming = nextUpcoming(session, -1);
  const shown = current ?? firstUpcoming;
  const next = nextUpcoming(session);
  const onDeck = onDeckItem(session);
  const counts = liveCounts(session);
  const counting = timer.state.endsAt !== null;

  const remaining = timer.remaining;
  const projection = started && current
    ? projectSession(session, timer.now, current.adjustedDuration - remaining, remaining)
    : projectBeforeStart(session, timer.now);
  const delay = projectedDelay(projection);
  const showLateWarning = started && delay >= LATE_WARNING_SECONDS && computeRecoveryPlan(session, delay).changes.length > 0;
  const notes = shown ? programme?.items.find((item) => item.id === shown.programmeItemId)?.notes.trim() ?? '' : '';

  return (
    <Page width="wide">
      <header className="mb-6 flex flex-wrap items-center justify-between gap-4">
        <div className="flex min-w-0 items-center gap-3">
          <LiveBadge label={started ? 'Live' : 'Ready'} live={started} pulse={started && counting} />
          <div className="min-w-0">
            <h1 className="truncate text-lg font-semibold text-fg">{session.programmeName}</h1>
            <p className="text-[13px] text-fg-muted" data-testid="item-position">
              {itemPositionText(index, session.items.length)}
            </p>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Link to="/programmes/$programmeId" params={{ programmeId: session.programmeId }} className={buttonClasses('ghost', 'md')}>
            Builder
          </Link>
          <StageDisplayButtons closeDescription="This will close the external Stage Display. The programme and current timer will continue running." />
          <Button variant="danger" onClick={() => setConfirmingEnd(true)}>
            End programme
          </Button>
        </div>
      </header>

      {showLateWarning && (
        <div className="mb-6">
          <LateWarningCard delay={delay} onReview={() => setRecovering(true)} />
        </div>
      )}

      <div className="grid gap-6 lg:grid-cols-[260px_minmax(0,1fr)] 2xl:grid-cols-[280px_minmax(0,1fr)_340px]">
        <div className="space-y-6">
          <ProgrammeColumn session={session} />
        </div>

        <div className="min-w-0 space-y-6">
          <Card className="flex flex-col items-center px-6 py-10 text-center">
            <p className="text-xs font-semibold uppercase tracking-wider text-fg-muted">Current</p>
            <h2 className="mt-1 text-2xl font-semibold text-fg" data-testid="current-title">
              {shown?.title ?? '—'}
            </h2>
            {shown && (
              <p className="mt-1 text-[13px] text-fg-muted">
                Planned {formatDurationClock(shown.plannedDuration)}
                {shown.adjustedDuration !== shown.plannedDuration && ` · Allocated ${formatDurationClock(shown.adjustedDuration)}`}
              </p>
            )}
            <div className="mt-6">
              {started ? (
                <CountdownDigits clock={timer.clock} colour={timer.colour} colours={settings.colours} warningPulse={settings.warningPulse} className="text-[clamp(3.5rem,7vw,7.5rem)]" />
              ) : (
                <p className="font-mono text-[clamp(3.5rem,7vw,7.5rem)] font-bold leading-none tabular-nums text-fg" data-testid="countdown">
                  {formatDurationClock(firstUpcoming?.adjustedDuration ?? 0)}
                </p>
              )}
            </div>
            <div className="mt-8 flex flex-wrap justify-center gap-3">
              {started ? (
                <>
                  <Button variant="primary" size="lg" className="min-w-[9rem]" onClick={() => timerActions.toggle()}>
                    {counting ? 'Pause' : 'Resume'}
                  </Button>
                  <Button size="lg" icon="refresh" onClick={() => resetItem()}>
                    Reset item
                  </Button>
                  <Button size="lg" disabled={index <= 0} onClick={() => previousItem()}>
                    Previous
                  </Button>
                </>
              ) : (
                <Button variant="primary" size="lg" disabled={!firstUpcoming} onClick={() => startFirstItem()}>
                  Start first item
                </Button>
              )}
            </div>
            {notes !== '' && (
              <div className="mt-6 w-full rounded-lg bg-surface-2 px-4 py-3 text-left">
                <p className="text-xs font-semibold uppercase tracking-wider text-fg-muted">Notes</p>
                <p className="mt-1 whitespace-pre-wrap text-sm text-fg">{notes}</p>
              </div>
            )}
          </Card>

          {started && (
            <Card className="p-5">
              <section aria-labelledby="adjust-allocation-title">
                <h2 id="adjust-allocation-title" className="text-[15px] font-semibold text-fg">
                  Adjust current item allocation
                </h2>
                <div className="mt-3 grid grid-cols-4 gap-2">
                  {[...ADJUST_MINUTES].reverse().map((m) => (
                    <Button key={`minus-${m}`} onClick={() => adjust(-m * 60)}>
                      −{m} min
                    </Button>
                  ))}
                  {ADJUST_MINUTES.map((m) => (
                    <Button key={`plus-${m}`} onClick={() => adjust(m * 60)}>
                      +{m} min
                    </Button>
                  ))}
                </div>
              </section>
            </Card>
          )}

          {started && (
            <Card className="p-5">
              <section aria-labelledby="next-item-title" className="flex flex-wrap items-center justify-between gap-4">
                <div className="min-w-0">
                  <h2 id="next-item-title" className="text-xs font-semibold uppercase tracking-wider text-fg-muted">
                    Next
                  </h2>
                  <p className="mt-1 truncate text-lg font-semibold text-fg" data-testid="next-title">
                    {next ? next.title : 'End of programme'}
                  </p>
                  {next && <p className="text-[13px] text-fg-muted">{formatDurationClock(next.plannedDuration)}</p>}
                  {onDeck && <p className="mt-1 text-[13px] text-fg-muted">On deck: {onDeck.title}</p>}
                </div>
                {next ? (
                  <Button variant="primary" size="lg" onClick={() => nextItem()}>
                    Next item
                  </Button>
                ) : (
                  <Button variant="danger" size="lg" onClick={() => setConfirmingEnd(true)}>
                    End programme
                  </Button>
                )}
              </section>
            </Card>
          )}

          <div className="grid gap-6 md:grid-cols-2">
            <ProgrammeStatusCard session={session} projection={projection} started={started} timeFormat={settings.timeFormat} />
            {started ? (
              <PaceRecoveryCard session={session} delay={delay} onHelp={() => setRecovering(true)} />
            ) : (
              <PreEventCountdownCard
                scheduledStart={session.scheduledStart}
                description="Show the remaining time until the scheduled event start."
                hint="Add a later start time in the Builder. The date is optional for today."
              />
            )}
          </div>
        </div>

        <aside className="space-y-6 lg:col-start-2 2xl:col-start-auto">
          <TeamRequestsSlot />
          <OutputPreviewPanel />
          <QuickMessages presets={settings.messagePresets} message={timer.state.message} displayMode={timer.state.displayMode} onFullScreenShown={() => void openStageDisplay()} />
        </aside>
      </div>

      <RecoveryDialog open={recovering} session={session} delay={delay} onClose={() => setRecovering(false)} />
      <Dialog
        open={confirmingEnd}
        alert
        title="End programme?"
        description={endProgrammeText(session.programmeName, counts.upcoming)}
        onDismiss={() => setConfirmingEnd(false)}
        footer={
          <>
            <Button onClick={() => setConfirmingEnd(false)}>Cancel</Button>
            <Button
              variant="danger"
              onClick={() => {
                setConfirmingEnd(false);
                if (endProgramme()) noteEndedProgramme(session.id, session.programmeName);
                void navigate({ to: '/programmes' });
              }}
            >
              End Programme
            </Button>
          </>
        }
      />
    </Page>
  );
}
