// "Pre-event countdown": the main timer counting down to the programme's
// scheduled start with "EVENT STARTING SOON" on the displays. Used on the
// pre-live check and on the live console before the first item starts.

import { isPreEventCountdown, PRE_EVENT_MESSAGE } from '../../stores/live/liveSession';
import { openStageDisplay } from '../../stores/outputsService';
import { timerActions } from '../../stores/timer';
import { useTimer } from '../../stores/useTimer';
import { Button, Card } from '../../ui';
import { useNow } from './useNow';

export interface PreEventCountdownCardProps {
  scheduledStart: number | null;
  description: string;
  hint: string;
  /** Extra condition for "Begin countdown" (the pre-live check: no other programme live). */
  allowed?: boolean;
}

/** Starts the countdown to the scheduled start; false when the start is not in the future. */
export function beginPreEventCountdown(scheduledStart: number | null, now: number = Date.now()): boolean {
  if (scheduledStart === null) return false;
  const seconds = Math.ceil((scheduledStart - now) / 1000);
  if (seconds <= 0) return false;
  timerActions.start(seconds);
  timerActions.setMessage(PRE_EVENT_MESSAGE);
  void openStageDisplay();
  return true;
}

export function PreEventCountdownCard({ scheduledStart, description, hint, allowed = true }: PreEventCountdownCardProps) {
  const timer = useTimer();
  const now = useNow();
  const running = isPreEventCountdown(timer.state);
  const future = scheduledStart !== null && scheduledStart > now;
  return (
    <Card className="p-5">
      <section aria-labelledby="pre-event-title" className="space-y-3">
        <div>
          <h2 id="pre-event-title" className="text-[15px] font-semibold text-fg">
            Pre-event countdown
          </h2>
          <p className="mt-1 text-[13px] text-fg-muted">{description}</p>
        </div>
        {running ? (
          <>
            <p className="font-mono text-3xl font-bold tabular-nums text-fg" data-testid="pre-event-clock" role="timer">
              {timer.clock}
            </p>
            <div className="flex flex-wrap gap-2">
              <Button size="sm" variant="primary" onClick={() => timerActions.toggle()}>
                {timer.state.endsAt !== null ? 'Pause' : 'Resume'}
              </Button>
              <Button size="sm" onClick={() => timerActions.adjust(60)}>
                +1 minute
              </Button>
              <Button size="sm" onClick={() => timerActions.adjust(300)}>
                +5 minutes
              </Button>
              <Button size="sm" variant="danger-ghost" onClick={() => timerActions.end()}>
                Stop
              </Button>
            </div>
          </>
        ) : (
          <>
            <Button size="sm" variant="primary" disabled={!future || !allowed} onClick={() => beginPreEventCountdown(scheduledStart)}>
              Begin countdown
            </Button>
            {!future && <p className="text-[13px] text-fg-muted">{hint}</p>}
          </>
        )}
      </section>
    </Card>
  );
}
