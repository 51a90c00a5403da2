// The pre-live check: the programme at a glance before it goes live, the
// countdown to its scheduled start, and "Launch Programme", which opens the
// live console. One live session runs at a time.

import { Link, useNavigate, useParams } from '@tanstack/react-router';
import { useState } from 'react';
import { formatDurationClock, formatDurationSummary } from '../../formats/duration';
import { addSecondsToClock, formatClockTime, scheduledStart } from '../../formats/programmeTime';
import { endProgramme, isPreEventCountdown, launch, resumeSession, useActiveSession } from '../../stores/live/liveSession';
import { isProgrammeVisible } from '../../stores/programmes/programmeAccess';
import { totalDuration } from '../../stores/programmes/itemList';
import type { Programme } from '../../stores/programmes/programmeModel';
import { useProgramme } from '../../stores/programmes/programmes';
import { useSettings } from '../../stores/settings';
import { getTimerState, timerActions } from '../../stores/timer';
import { useTimerState } from '../../stores/useTimer';
import { Button, Card, Dialog, Page, buttonClasses } from '../../ui';
import { PreEventCountdownCard } from '../live-programme/PreEventCountdownCard';
import { useNow } from '../live-programme/useNow';

export default function PreLivePage() {
  const { programmeId = '' } = useParams({ strict: false }) as { programmeId?: string };
  const programme = useProgramme(programmeId);
  if (!programme || !isProgrammeVisible(programme)) {
    return (
      <Page width="narrow">
        <Card className="p-8 text-center">
          <h1 className="text-lg font-semibold text-fg">Programme not found</h1>
          <Link to="/programmes" className={`${buttonClasses('primary', 'md')} mt-5`}>
            Back to Programmes
          </Link>
        </Card>
      </Page>
    );
  }
  return <PreLiveCheck programme={programme} />;
}

function PreLiveCheck({ programme }: { programme: Programme }) {
  const navigate = useNavigate();
  const { settings } = useSettings();
  const active = useActiveSession();
  const timer = useTimerState();
  const now = useNow();
  const [askingQuickTimer, setAskingQuickTimer] = useState(false);

  const thisLive = active !== null && active.programmeId === programme.id;
  const otherLive = active !== null && !thisLive ? active : null;
  const total = totalDuration(programme.items);
  const finish = programme.startTime === '' ? null : addSecondsToClock(programme.startTime, total);
  const items = [...programme.items].sort((a, b) => a.order - b.order);
  const openConsole = () => void navigate({ to: '/programmes/$programmeId/live', params: { programmeId: programme.id } });

  const launchNow = () => {
    if (isPreEventCountdown(getTimerState())) timerActions.end();
    if (launch(programme)) openConsole();
  };

  const onLaunch = () => {
    if (thisLive) {
      resumeSession();
      openConsole();
      return;
    }
    const state = getTimerState();
    if (state.live && !isPreEventCountdown(state)) {
      setAskingQuickTimer(true);
      return;
    }
    launchNow();
  };

  const figures: [string, string][] = [
    ['Items', String(programme.items.length)],
    ['Total', formatDurationSummary(total)],
    ['Start', formatClockTime(programme.startTime, settings.timeFormat)],
    ['Planned finish', finish ? formatClockTime(finish.time, settings.timeFormat) : '—'],
  ];

  return (
    <Page width="wide">
      <Link to="/programmes/$programmeId" params={{ programmeId: programme.id }} className={buttonClasses('ghost', 'sm')}>
        Back to builder
      </Link>
      <header className="mb-6 mt-3">
        <h1 className="text-2xl font-semibold text-fg">{programme.name}</h1>
        <p className="text-sm text-fg-muted">Pre-live check.</p>
      </header>

      {otherLive && (
        <div role="alert" className="mb-6 flex flex-wrap items-center justify-between gap-3 rounded-lg border border-warning bg-warning-soft px-4 py-3">
          <div>
            <p className="text-sm font-semibold text-warning-text">A live session is already running</p>
            <p className="text-[13px] text-fg">Tavrelin runs one live session at a time. End “{otherLive.programmeName}” before starting this programme.</p>
          </div>
          <Button size="sm" variant="danger" onClick={() => endProgramme()}>
            End that session
          </Button>
        </div>
      )}

      <div className="grid gap-6 lg:grid-cols-[1fr_340px]">
        <div className="min-w-0 space-y-6">
          <Card className="p-5">
            <dl className="grid grid-cols-2 gap-4 sm:grid-cols-4">
              {figures.map(([name, value]) => (
                <div key={name}>
                  <dt className="text-xs font-semibold uppercase tracking-wider text-fg-muted">{name}</dt>
                  <dd className="mt-1 text-lg font-semibold tabular-nums text-fg">{value}</dd>
                </div>
              ))}
            </dl>
          </Card>
          <Card className="p-5">
            <ol className="divide-y divide-line" data-testid="pre-live-items">
              {items.map((item, i) => (
                <li key={item.id} className="flex items-center gap-3 py-2 text-sm">
                  <span className="w-6 shrink-0 text-right text-fg-muted tabular-nums">{i + 1}</span>
                  <span className="min-w-0 flex-1 truncate text-fg">{item.title}</span>
                  <span className="shrink-0 font-mono text-xs tabular-nums text-fg-muted">{formatDurationClock(item.durationSeconds)}</span>
                </li>
              ))}
            </ol>
          </Card>
        </div>
        <aside className="space-y-6">
          <Card className="p-5">
            <h2 className="text-[15px] font-semibold text-fg">Output</h2>
            <p className="mt-2 flex justify-between text-sm">
              <span className="text-fg">Stage Display</span>
              <span className="font-semibold text-success-text">Ready</span>
            </p>
          </Card>
          <PreEventCountdownCard
            scheduledStart={scheduledStart(programme, now)}
            description="Count down to the scheduled start and show “Event starting soon” on the display."
            hint="Add a future date and start time in the programme builder first."
            allowed={otherLive === null}
          />
          <Button variant="primary" size="lg" className="w-full" disabled={programme.items.length === 0 || otherLive !== null} onClick={onLaunch}>
            Launch Programme
          </Button>
          {timer.live && !isPreEventCountdown(timer) && !thisLive && <p className="text-[13px] text-fg-muted">A Quick Timer is running.</p>}
        </aside>
      </div>

      <Dialog
        open={askingQuickTimer}
        alert
        title="End Quick Timer and launch programme?"
        description={`A Quick Timer is currently running. Launching “${programme.name}” will end that timer and open the operator console. The first item will not start automatically.`}
        onDismiss={() => setAskingQuickTimer(false)}
        footer={
          <>
            <Button onClick={() => setAskingQuickTimer(false)}>Keep Quick Timer</Button>
            <Button
              variant="danger"
              onClick={() => {
                setAskingQuickTimer(false);
                timerActions.end();
                if (launch(programme)) openConsole();
              }}
            >
              End Timer &amp; Launch Programme
            </Button>
          </>
        }
      />
    </Page>
  );
}
