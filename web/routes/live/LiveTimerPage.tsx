import { useNavigate } from '@tanstack/react-router';
import { useEffect, useState } from 'react';
import { formatTimerClock } from '../../formats/timerClock';
import { useActiveSession } from '../../stores/live/liveSession';
import { useSettings } from '../../stores/settings';
import { timerActions, type TimerActions } from '../../stores/timer';
import type { WarningColours } from '../../stores/timerRules';
import { useTimer, useTimerState } from '../../stores/useTimer';
import { openStageDisplay } from '../../stores/outputsService';
import { Button, Card, Page } from '../../ui';
import { OutputPreviewPanel, StageDisplayButtons, useStageDisplayOnMainTimer } from '../outputs/StageDisplayPanels';
import { CountdownDigits } from './CountdownDigits';
import { EndTimerDialog } from './EndTimerDialog';
import { LiveBadge } from './LiveBadge';
import { QuickMessages } from './QuickMessages';
import { TeamRequestsSlot } from '../../collaboration/TeamRequestsPanel';

const ADJUST_MINUTES = [1, 5, 10, 20] as const;

export default function LiveTimerPage() {
  const navigate = useNavigate();
  const state = useTimerState();
  const { settings } = useSettings();
  const [confirmingEnd, setConfirmingEnd] = useState(false);
  const idle = !state.live;
  // While a programme is live the main timer counts its item: this console
  // never acts on it, and sends the operator to the programme's console.
  const programmeId = useActiveSession()?.programmeId ?? null;
  useStageDisplayOnMainTimer();

  // Reset, End, or another window ending the timer: back to the setup.
  useEffect(() => {
    if (programmeId !== null) void navigate({ to: '/programmes/$programmeId/live', params: { programmeId }, replace: true });
    else if (idle) void navigate({ to: '/quick-timer', replace: true });
  }, [idle, programmeId, navigate]);

  if (idle || programmeId !== null) return null;
  // Running, or counting on in overtime; a frozen overtime counts as paused.
  const counting = state.endsAt !== null;
  const actions: TimerActions = timerActions;

  return (
    <Page width="wide">
      <header className="mb-6 flex flex-wrap items-center justify-between gap-4">
        <div className="flex items-center gap-3">
          <LiveBadge label={counting ? 'Live' : 'Paused'} live={counting} pulse={counting} />
          <h1 className="text-lg font-semibold text-fg">Quick Timer · {formatTimerClock(state.originalDuration)} set</h1>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button icon="settings" onClick={() => void navigate({ to: '/quick-timer' })}>
            Setup
          </Button>
          <StageDisplayButtons closeDescription="This will close the external Stage Display. Your timer will continue running in Tavrelin." />
        </div>
      </header>

      <div className="grid gap-6 lg:grid-cols-[1fr_340px]">
        <div className="min-w-0 space-y-6">
          <Card className="flex flex-col items-center px-6 py-12">
            <LiveCountdown colours={settings.colours} warningPulse={settings.warningPulse} />
            <div className="mt-10 flex flex-wrap justify-center gap-3">
              <Button variant="primary" size="lg" className="min-w-[9rem]" onClick={() => actions.toggle()}>
                {counting ? 'Pause' : 'Resume'}
              </Button>
              <Button size="lg" icon="refresh" onClick={() => actions.reset()}>
                Reset
              </Button>
              <Button size="lg" variant="danger-ghost" onClick={() => setConfirmingEnd(true)}>
                End Timer
              </Button>
            </div>
          </Card>

          <Card className="p-5">
            <section aria-labelledby="adjust-time-title">
              <h2 id="adjust-time-title" className="text-[15px] font-semibold text-fg">
                Adjust time
              </h2>
              <div className="mt-3 grid grid-cols-4 gap-2 2xl:grid-cols-8">
                {[...ADJUST_MINUTES].reverse().map((m) => (
                  <Button key={`minus-${m}`} onClick={() => actions.adjust(-m * 60)}>
                    −{m} min
                  </Button>
                ))}
                {ADJUST_MINUTES.map((m) => (
                  <Button key={`plus-${m}`} onClick={() => actions.adjust(m * 60)}>
                    +{m} min
                  </Button>
                ))}
              </div>
            </section>
          </Card>
        </div>

        <aside className="space-y-6">
          <TeamRequestsSlot />
          <OutputPreviewPanel />
          <QuickMessages presets={settings.messagePresets} message={state.message} displayMode={state.displayMode} onFullScreenShown={() => void openStageDisplay()} />
        </aside>
      </div>

      <EndTimerDialog
        open={confirmingEnd}
        description="This will stop the current timer. You will need to start a new timer to begin timing again."
        onKeep={() => setConfirmingEnd(false)}
        onEnd={() => {
          setConfirmingEnd(false);
          actions.end();
        }}
      />
    </Page>
  );
}

/** Only the digits re-render with the clock; the rest of the console renders on changes. */
function LiveCountdown({ colours, warningPulse }: { colours: WarningColours; warningPulse: boolean }) {
  const timer = useTimer();
  return <CountdownDigits clock={timer.clock} colour={timer.colour} colours={colours} warningPulse={warningPulse} className="text-[clamp(4rem,12vw,9rem)]" />;
}
