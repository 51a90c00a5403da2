import { Link, useNavigate } from '@tanstack/react-router';
import { useEffect, useState } from 'react';
import { clampQuickTimerSeconds, parseQuickTimerEntry } from '../../formats/quickTimerEntry';
import { FitLine } from '../../canvases/FitLine';
import { formatTimerClock } from '../../formats/timerClock';
import { useSettings } from '../../stores/settings';
import { timerActions } from '../../stores/timer';
import { useTimerState } from '../../stores/useTimer';
import { Button, buttonClasses, Card, Icon, Page, TextInput, cx } from '../../ui';
import { EndTimerDialog } from '../live/EndTimerDialog';
import { ProgrammeLiveView, UnfinishedSessionBanner } from '../live-programme/UnfinishedSessionBanner';
import { useActiveSession } from '../../stores/live/liveSession';

const PRESET_MINUTES = [5, 10, 15, 20, 30, 45, 60] as const;

export default function QuickTimerPage() {
  const timer = useTimerState();
  const { settings, ready } = useSettings();
  const liveSession = useActiveSession();

  // First use on this installation: start from the default in the settings.
  const untouched = ready && !timer.live && timer.revision === 0;
  useEffect(() => {
    if (untouched) timerActions.setDuration(clampQuickTimerSeconds(settings.defaultQuickTimerSeconds));
  }, [untouched, settings.defaultQuickTimerSeconds]);

  if (liveSession) {
    return (
      <Page width="narrow">
        <ProgrammeLiveView />
      </Page>
    );
  }
  return (
    <Page width="narrow">
      {timer.live ? (
        <TimerActive />
      ) : (
        <>
          <UnfinishedSessionBanner />
          <SetupForm duration={timer.originalDuration} />
        </>
      )}
    </Page>
  );
}

function SetupForm({ duration }: { duration: number }) {
  const navigate = useNavigate();
  const [custom, setCustom] = useState('');
  const choose = (seconds: number) => timerActions.setDuration(clampQuickTimerSeconds(seconds));

  const applyCustom = () => {
    const seconds = parseQuickTimerEntry(custom);
    if (seconds === null) return;
    choose(seconds);
    setCustom('');
  };

  const start = () => {
    timerActions.start(clampQuickTimerSeconds(duration));
    void navigate({ to: '/live' });
  };

  return (
    <Card className="mx-auto max-w-xl p-8">
      <div className="text-center">
        <h1 className="text-2xl font-semibold tracking-tight text-fg">Quick Timer</h1>
        <p className="mt-1 text-sm text-fg-muted">Set a duration and start.</p>
      </div>

      <div className="mt-8 flex items-center justify-center gap-3 sm:gap-6">
        <RoundButton label="Decrease one minute" sign="−" onClick={() => choose(duration - 60)} />
        <FitLine
          text={formatTimerClock(duration)}
          className="min-w-0 flex-1 text-center font-mono text-6xl font-bold tabular-nums text-fg"
          textClassName="tracking-tight"
          aria-live="polite"
          data-testid="setup-duration"
        />
        <RoundButton label="Increase one minute" sign="+" onClick={() => choose(duration + 60)} />
      </div>

      <section aria-labelledby="qt-presets" className="mt-8">
        <h2 id="qt-presets" className="text-sm font-medium text-fg">
          Presets
        </h2>
        <div className="mt-2 grid grid-cols-4 gap-2 sm:grid-cols-7">
          {PRESET_MINUTES.map((minutes) => {
            const active = duration === minutes * 60;
            return (
              <button
                key={minutes}
                type="button"
                aria-pressed={active}
                onClick={() => choose(minutes * 60)}
                className={cx(
                  'h-10 rounded-md border text-sm font-semibold transition-colors',
                  'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus',
                  active ? 'border-accent bg-accent text-accent-fg' : 'border-line-strong bg-surface text-fg hover:bg-surface-2',
                )}
              >
                {minutes} min
              </button>
            );
          })}
        </div>
      </section>

      <div className="mt-6">
        <label htmlFor="qt-custom" className="text-sm font-medium text-fg">
          Custom
        </label>
        <div className="mt-2 flex gap-2">
          <TextInput
            id="qt-custom"
            inputMode="numeric"
            placeholder="mm or mm:ss"
            value={custom}
            maxLength={6}
            onChange={(event) => setCustom(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                applyCustom();
              }
            }}
          />
          <Button onClick={applyCustom}>Set</Button>
        </div>
      </div>

      <div className="mt-6 flex items-center justify-between rounded-lg border border-line bg-surface-2 px-4 py-3 text-sm">
        <span className="flex items-center gap-2 text-fg-muted">
          <Icon name="monitor" size={16} />
          Output
        </span>
        <span className="flex items-center gap-3">
          <span className="font-medium text-fg">Stage Display</span>
          <span className="inline-flex items-center gap-1.5 rounded-full bg-success-soft px-2 py-0.5 text-xs font-semibold text-success-text">
            <span className="h-1.5 w-1.5 rounded-full bg-success" aria-hidden="true" />
            Ready
          </span>
        </span>
      </div>

      <Button variant="primary" size="lg" className="mt-8 w-full" onClick={start}>
        Start Timer
      </Button>
    </Card>
  );
}

function RoundButton({ label, sign, onClick }: { label: string; sign: string; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className="flex h-12 w-12 shrink-0 items-center justify-center rounded-full border border-line-strong bg-surface text-2xl font-semibold text-fg shadow-card transition-colors hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus"
    >
      <span aria-hidden="true">{sign}</span>
    </button>
  );
}

function TimerActive() {
  const [confirming, setConfirming] = useState(false);
  return (
    <Card className="mx-auto max-w-xl p-8 text-center">
      <span className="inline-flex items-center gap-1.5 rounded-full bg-warning-soft px-2.5 py-1 text-xs font-semibold uppercase tracking-wider text-warning-text">
        <span className="h-1.5 w-1.5 rounded-full bg-warning" aria-hidden="true" />
        Timer Active
      </span>
      <h1 className="mt-4 text-xl font-semibold tracking-tight text-fg">A Quick Timer is already running.</h1>
      <p className="mt-2 text-sm text-fg-muted">Return to the current timer, or end it before starting another one.</p>
      <div className="mt-6 flex flex-wrap justify-center gap-3">
        <Link to="/live" className={buttonClasses('primary')}>
          Return to Live Timer
        </Link>
        <Button variant="danger-ghost" onClick={() => setConfirming(true)}>
          End Current Timer
        </Button>
      </div>
      <EndTimerDialog
        open={confirming}
        description="This will stop the active timer. You can then set up and start a new Quick Timer."
        onKeep={() => setConfirming(false)}
        onEnd={() => {
          timerActions.end();
          setConfirming(false);
        }}
      />
    </Card>
  );
}
