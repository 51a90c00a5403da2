// "Programme status": whether the programme will finish on time (its
// projected finish against the planned finish, the same measure as the late
// warning), the four instants, and where the current item stands against the
// schedule, labelled as the item's.

import { formatInstantClock } from '../../formats/programmeTime';
import type { LiveSession } from '../../stores/live/liveModel';
import { finishVariance, varianceLabel, type Projection } from '../../stores/live/liveRules';
import type { TimeFormat } from '../../stores/settingsModel';
import { Card, cx } from '../../ui';

const TONES = { ontime: 'text-fg', behind: 'text-danger-text', ahead: 'text-success-text' } as const;

export function ProgrammeStatusCard({ session, projection, started, timeFormat }: { session: LiveSession; projection: Projection; started: boolean; timeFormat: TimeFormat }) {
  const label = varianceLabel(finishVariance(projection));
  // Without a planned finish both measures are the item's variance: one line says it.
  const item = started && projection.plannedFinish !== null ? varianceLabel(projection.varianceSeconds) : null;
  const instant = (ms: number | null) => (ms === null ? '—' : formatInstantClock(ms, timeFormat));
  const rows: [string, string][] = [
    ['Scheduled', instant(session.scheduledStart)],
    ['Actual start', started ? instant(session.actualStart) : '—'],
    ['Planned finish', instant(projection.plannedFinish)],
    ['Projected finish', instant(projection.projectedFinish)],
  ];
  return (
    <Card className="p-5">
      <section aria-labelledby="programme-status-title" className="space-y-3">
        <h2 id="programme-status-title" className="text-[15px] font-semibold text-fg">
          Programme status
        </h2>
        <div>
          <p className={cx('text-xl font-bold tracking-wide', started ? TONES[label.tone] : 'text-fg')} data-testid="variance" data-tone={started ? label.tone : 'ready'}>
            {started ? label.text : 'READY TO START'}
          </p>
          {started && projection.plannedFinish !== null && <p className="text-xs text-fg-muted">Projected finish against the planned finish</p>}
        </div>
        <dl className="grid grid-cols-2 gap-x-4 gap-y-1 text-[13px]">
          {rows.map(([name, value]) => (
            <div key={name} className="contents">
              <dt className="text-fg-muted">{name}</dt>
              <dd className="text-right font-mono tabular-nums text-fg">{value}</dd>
            </div>
          ))}
          {item && (
            <div className="contents">
              <dt className="text-fg-muted">Current item</dt>
              <dd className={cx('text-right font-semibold tracking-wide', TONES[item.tone])} data-testid="item-variance" data-tone={item.tone}>
                {item.text}
              </dd>
            </div>
          )}
        </dl>
      </section>
    </Card>
  );
}
