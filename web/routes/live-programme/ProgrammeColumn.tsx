// The running order on the live console: a marker per status, the title and
// the actual (or planned) duration. Choosing another item asks first.

import { useState } from 'react';
import { formatDurationClock } from '../../formats/duration';
import type { LiveItem, LiveSession } from '../../stores/live/liveModel';
import { goToItem } from '../../stores/live/liveSession';
import { Button, Card, Dialog, cx } from '../../ui';

const MARKERS: Record<LiveItem['status'], string> = { current: '→', completed: '✓', skipped: '⤫', 'not-run': '–', upcoming: '' };

export function ProgrammeColumn({ session }: { session: LiveSession }) {
  const [target, setTarget] = useState<LiveItem | null>(null);
  return (
    <Card className="p-4">
      <section aria-labelledby="programme-column-title">
        <h2 id="programme-column-title" className="px-1 text-[15px] font-semibold text-fg">
          Programme
        </h2>
        <ol className="mt-2 space-y-1" data-testid="live-items">
          {session.items.map((item) => {
            const current = item.id === session.currentItemId;
            const struck = item.status === 'skipped' || item.status === 'not-run';
            return (
              <li key={item.id}>
                <button
                  type="button"
                  aria-current={current ? 'step' : undefined}
                  data-status={item.status}
                  onClick={() => {
                    if (!current) setTarget(item);
                  }}
                  className={cx(
                    'flex w-full items-center gap-2 rounded-md px-2 py-2 text-left text-sm',
                    'focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus',
                    current ? 'bg-accent-soft font-semibold text-accent-text' : 'text-fg hover:bg-surface-2',
                  )}
                >
                  <span className="w-4 shrink-0 text-center" aria-hidden="true">
                    {MARKERS[item.status]}
                  </span>
                  <span className={cx('min-w-0 flex-1 truncate', struck && 'text-fg-subtle line-through')}>{item.title}</span>
                  <span className="shrink-0 font-mono text-xs tabular-nums text-fg-muted">
                    {formatDurationClock(item.actualDuration ?? item.plannedDuration)}
                  </span>
                </button>
              </li>
            );
          })}
        </ol>
      </section>
      <Dialog
        open={target !== null}
        alert
        title={target ? `Move live timer to ${target.title}?` : ''}
        description="Items passed over will be recorded as skipped."
        onDismiss={() => setTarget(null)}
        footer={
          <>
            <Button onClick={() => setTarget(null)}>Cancel</Button>
            <Button
              variant="primary"
              onClick={() => {
                if (target) goToItem(target.id);
                setTarget(null);
              }}
            >
              Move
            </Button>
          </>
        }
      />
    </Card>
  );
}
