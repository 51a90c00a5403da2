// Pace recovery on the live console: the late warning, the card with the
// proposed plan and its approval, and the "Help me finish on time" dialog.
// Nothing changes until the operator approves; the running item and the
// timer are never touched.

import { useEffect, useState } from 'react';
import { formatDurationClock } from '../../formats/duration';
import type { LiveSession } from '../../stores/live/liveModel';
import { applyRecovery } from '../../stores/live/liveSession';
import { computeRecoveryPlan, type RecoveryChange, type RecoveryPlan } from '../../stores/live/paceRecovery';
import { Button, Card, Dialog, Field, TextInput } from '../../ui';

export const LATE_WARNING_SECONDS = 300;
const NO_RECOVERY_BELOW = 60;

function ChangeRows({ changes, showShorten }: { changes: readonly RecoveryChange[]; showShorten: boolean }) {
  return (
    <ul className="space-y-1 text-[13px]">
      {changes.map((change) => (
        <li key={change.itemId} className="flex justify-between gap-3">
          <span className="min-w-0 truncate text-fg">{change.title}</span>
          <span className="shrink-0 font-mono tabular-nums text-fg-muted">
            {formatDurationClock(change.fromSeconds)} → {formatDurationClock(change.toSeconds)}
            {change.action === 'skip' ? ' · Skip' : showShorten ? ' · Shorten' : ''}
          </span>
        </li>
      ))}
    </ul>
  );
}

export function LateWarningCard({ delay, onReview }: { delay: number; onReview: () => void }) {
  return (
    <div role="alert" className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-warning bg-warning-soft px-4 py-3">
      <div>
        <p className="text-sm font-semibold text-warning-text">Programme may finish late</p>
        <p className="text-[13px] text-fg">
          Current projection is {formatDurationClock(delay)} beyond the planned finish. Tavrelin found a permission-safe recovery option.
        </p>
      </div>
      <Button size="sm" onClick={onReview}>
        Review suggestion
      </Button>
    </div>
  );
}

function ApprovePlanDialog({ plan, onClose }: { plan: RecoveryPlan | null; onClose: () => void }) {
  const k = plan?.changes.length ?? 0;
  return (
    <Dialog
      open={plan !== null}
      alert
      title="Approve Zazuz Idev recovery?"
      description={plan ? `This will adjust ${k} upcoming ${k === 1 ? 'item' : 'items'} and recover ${formatDurationClock(plan.recoveredSeconds)}. The current timer will not change.` : ''}
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button
            variant="primary"
            onClick={() => {
              if (plan) applyRecovery(plan.changes);
              onClose();
            }}
          >
            Approve Plan
          </Button>
        </>
      }
    />
  );
}

export function PaceRecoveryCard({ session, delay, onHelp }: { session: LiveSession; delay: number; onHelp: () => void }) {
  const [reviewing, setReviewing] = useState<RecoveryPlan | null>(null);
  const plan = computeRecoveryPlan(session, delay);
  let body;
  if (delay < NO_RECOVERY_BELOW) {
    body = <p className="text-[13px] text-fg-muted">No recovery is needed. The projected finish is on target.</p>;
  } else if (plan.changes.length === 0) {
    body = <p className="text-[13px] text-fg-muted">Tavrelin cannot safely recover the projected delay from upcoming items. Protected items will not be changed.</p>;
  } else {
    body = (
      <div className="space-y-2">
        <p className="text-[13px] text-fg">Proposed recovery: {formatDurationClock(plan.recoveredSeconds)} from upcoming items.</p>
        <ChangeRows changes={plan.changes} showShorten />
        {plan.remainingDelaySeconds > 0 && <p className="text-[13px] text-fg-muted">{formatDurationClock(plan.remainingDelaySeconds)} would still remain.</p>}
        <Button size="sm" variant="primary" onClick={() => setReviewing(plan)}>
          Review recovery plan
        </Button>
        <p className="text-xs text-fg-subtle">Nothing changes until the operator approves.</p>
      </div>
    );
  }
  return (
    <Card className="p-5">
      <section aria-labelledby="pace-recovery-title" className="space-y-3">
        <h2 id="pace-recovery-title" className="text-[15px] font-semibold text-fg">
          Zazuz Idev
        </h2>
        {body}
        <Button size="sm" onClick={onHelp}>
          Help me finish on time
        </Button>
      </section>
      <ApprovePlanDialog plan={reviewing} onClose={() => setReviewing(null)} />
    </Card>
  );
}

const suggestedMinutes = (delay: number) => Math.max(1, Math.ceil(delay / 60));

/** Seconds asked for by the minutes field; 0 when it cannot be read. */
export function requestedSecondsFrom(text: string): number {
  const minutes = Number(text.trim());
  if (text.trim() === '' || !Number.isFinite(minutes)) return 0;
  return Math.max(0, Math.round(minutes * 60));
}

export function RecoveryDialog({ open, session, delay, onClose }: { open: boolean; session: LiveSession; delay: number; onClose: () => void }) {
  const [minutes, setMinutes] = useState(() => String(suggestedMinutes(delay)));
  useEffect(() => {
    if (open) setMinutes(String(suggestedMinutes(delay)));
    // Only when the dialog opens: the delay moves every second.
  }, [open]);
  const requested = requestedSecondsFrom(minutes);
  const plan = computeRecoveryPlan(session, requested);
  const canApply = plan.changes.length > 0 && requested >= 60;
  return (
    <Dialog
      open={open}
      title={
        <>
          <span className="block text-xs font-semibold uppercase tracking-wider text-accent-text">Zazuz Idev</span>
          Help me finish on time
        </>
      }
      description="Choose how much time to recover. Tavrelin will use only upcoming Flexible and Optional activities. Protected activities are never changed."
      onDismiss={onClose}
      footer={
        <>
          <Button variant="ghost" className="mr-auto" onClick={onClose}>
            Close
          </Button>
          <Button onClick={onClose}>Keep current plan</Button>
          <Button
            variant="primary"
            disabled={!canApply}
            onClick={() => {
              if (applyRecovery(plan.changes)) onClose();
            }}
          >
            Approve and apply
          </Button>
        </>
      }
    >
      <div className="space-y-4">
        <button
          type="button"
          className="w-full rounded-lg border border-line-strong bg-surface px-4 py-3 text-left hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
          onClick={() => setMinutes(String(suggestedMinutes(delay)))}
        >
          <span className="block text-sm font-semibold text-fg">Return to planned finish</span>
          <span className="block text-[13px] text-fg-muted">Recover {formatDurationClock(Math.max(60, delay))}</span>
        </button>
        <Field label="Recover a specific amount" hint="Minutes">
          <TextInput type="number" min={1} max={240} step={1} value={minutes} onChange={(event) => setMinutes(event.target.value)} />
        </Field>
        <div className="space-y-2">
          <h3 className="text-sm font-semibold text-fg">Proposed changes</h3>
          {plan.changes.length > 0 ? (
            <>
              <p className="text-[13px] text-fg">Recover {formatDurationClock(plan.recoveredSeconds)}</p>
              <ChangeRows changes={plan.changes} showShorten={false} />
            </>
          ) : (
            <p className="text-[13px] text-fg-muted">No safe changes are available from the remaining programme.</p>
          )}
          {plan.remainingDelaySeconds > 0 && (
            <p className="text-[13px] text-fg-muted">{formatDurationClock(plan.remainingDelaySeconds)} cannot be recovered without touching protected time.</p>
          )}
        </div>
        <p className="text-xs text-fg-subtle">The current timer is never altered. This approval and every allocation change are recorded in Activity and the final report.</p>
      </div>
    </Dialog>
  );
}
