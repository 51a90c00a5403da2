import { useMemo, useState } from 'react';
import { formatLocalDateTime } from '../../formats/dateTime';
import { activityStore, clearActivity } from '../../stores/activity';
import type { ActivityCategory } from '../../stores/activityEntries';
import { activityCsv, ACTIVITY_FILTERS, filterActivity, type ActivityEntry, type ActivityFilter } from '../../stores/activityRules';
import { useStore } from '../../stores/createStore';
import { Button, Card, ConfirmInline, EmptyState, Notice, Page, PageHeader, SegmentedControl, TextInput, cx } from '../../ui';
import { exportActivityCsv } from './exportActivity';

const capitalise = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

const FILTER_OPTIONS = ACTIVITY_FILTERS.map((value) => ({ value, label: capitalise(value) }));

const BADGE_TONES: Record<ActivityCategory, string> = {
  timer: 'bg-accent-soft text-accent-text',
  programme: 'bg-success-soft text-success-text',
  collaboration: 'bg-warning-soft text-warning-text',
  quiz: 'bg-surface-3 text-fg',
  system: 'bg-surface-2 text-fg-muted',
};

interface Status {
  tone: 'success' | 'danger';
  text: string;
}

export default function ActivityPage() {
  const entries = useStore(activityStore);
  const [filter, setFilter] = useState<ActivityFilter>('all');
  const [search, setSearch] = useState('');
  const [confirmingClear, setConfirmingClear] = useState(false);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<Status | null>(null);

  const shown = useMemo(() => filterActivity(entries, filter, search), [entries, filter, search]);

  const onExport = async () => {
    setBusy(true);
    setStatus(null);
    const outcome = await exportActivityCsv(activityCsv(shown));
    setBusy(false);
    setStatus({ tone: outcome.ok ? 'success' : 'danger', text: outcome.message });
  };

  const onClear = () => {
    clearActivity();
    setConfirmingClear(false);
    setStatus({ tone: 'success', text: 'Activity log cleared.' });
  };

  return (
    <Page>
      <PageHeader
        eyebrow="Event record"
        title="Activity"
        subtitle="Review timer and programme actions."
        actions={
          <Button variant="primary" icon="upload" onClick={onExport} disabled={shown.length === 0 || busy}>
            Export CSV
          </Button>
        }
      />

      {status && (
        <Notice tone={status.tone} className="mb-4">
          {status.text}
        </Notice>
      )}

      <Card className="p-4">
        <div className="flex flex-wrap items-center gap-3">
          <TextInput
            type="search"
            aria-label="Search activity"
            placeholder="Search actions, details or people"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            className="min-w-[240px] flex-1"
          />
          <SegmentedControl label="Category" size="sm" value={filter} options={FILTER_OPTIONS} onChange={setFilter} />
        </div>

        <div className="mt-4">
          {shown.length === 0 ? (
            <EmptyState icon="activity" title="No matching activity yet">
              Actions will appear here.
            </EmptyState>
          ) : (
            <ol aria-label="Activity entries" className="divide-y divide-line rounded-lg border border-line">
              {shown.map((entry) => (
                <ActivityRow key={entry.id} entry={entry} />
              ))}
            </ol>
          )}
        </div>
      </Card>

      <div className="mt-6 flex justify-end">
        {confirmingClear ? (
          <ConfirmInline
            message="Permanently clear the activity record?"
            confirmLabel="Clear log"
            onConfirm={onClear}
            onCancel={() => setConfirmingClear(false)}
          />
        ) : (
          <Button variant="danger-ghost" icon="trash" onClick={() => setConfirmingClear(true)} disabled={entries.length === 0}>
            Clear activity log
          </Button>
        )}
      </div>
    </Page>
  );
}

function isoOrUndefined(ms: number): string | undefined {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? undefined : date.toISOString();
}

function ActivityRow({ entry }: { entry: ActivityEntry }) {
  return (
    <li className="flex flex-wrap items-start gap-x-4 gap-y-1 px-4 py-3 text-sm">
      <time dateTime={isoOrUndefined(entry.occurredAt)} className="w-[10.5rem] shrink-0 pt-0.5 tabular-nums text-fg-muted">
        {formatLocalDateTime(entry.occurredAt)}
      </time>
      <span className="w-[7.5rem] shrink-0">
        <span className={cx('inline-flex w-fit items-center rounded-full px-2 py-0.5 text-xs font-semibold', BADGE_TONES[entry.category])}>
          {capitalise(entry.category)}
        </span>
      </span>
      <div className="min-w-[14rem] flex-1 basis-[14rem]">
        <p className="font-semibold text-fg">{entry.action}</p>
        <p className="break-words text-fg-muted">{entry.detail}</p>
      </div>
      <span className="max-w-[12rem] truncate text-fg-muted" title={entry.actor}>
        {entry.actor}
      </span>
    </li>
  );
}
