// The Programmes page: every visible programme, by status tab.

import { Link } from '@tanstack/react-router';
import { useState } from 'react';
import { formatDurationSummary } from '../../formats/duration';
import { formatClockTime, formatLongDate } from '../../formats/programmeTime';
import { useSettings } from '../../stores/settings';
import { itemCountLabel, totalDuration } from '../../stores/programmes/itemList';
import { useProgrammeAccess } from './useProgrammeAccess';
import { automationBadge, PROGRAMME_TABS, programmesInTab, type ProgrammeTab } from '../../stores/programmes/programmeList';
import { isProgrammeVisible } from '../../stores/programmes/programmeAccess';
import { STATUS_LABELS } from '../../stores/programmes/programmeModel';
import { useProgrammes } from '../../stores/programmes/programmes';
import { useStore } from '../../stores/createStore';
import { reportsStore } from '../../stores/live/reports';
import { Button, buttonClasses, Card, EmptyState, Page, PageHeader, SegmentedControl } from '../../ui';
import { REPORT_HASH_PREFIX, takeEndedProgramme } from './endedProgramme';
import { NewProgrammeButton } from './NewProgrammeButton';
import { UnfinishedSessionBanner } from '../live-programme/UnfinishedSessionBanner';

export default function ProgrammesPage() {
  const all = useProgrammes();
  const access = useProgrammeAccess();
  const timeFormat = useSettings().settings.timeFormat;
  const [tab, setTab] = useState<ProgrammeTab>('upcoming');
  const [ended, setEnded] = useState(takeEndedProgramme);
  const endedReport = useStore(reportsStore, (reports) => (ended ? reports.find((r) => r.id === ended.reportId) ?? null : null));
  const rows = programmesInTab(all.filter((p) => isProgrammeVisible(p, access)), tab);

  return (
    <Page>
      <UnfinishedSessionBanner />
      <PageHeader title="Programmes" subtitle="Plan and manage timed events." actions={<NewProgrammeButton prominent />} />
      {endedReport && (
        <div className="mb-4 flex flex-wrap items-center justify-between gap-3 rounded-lg bg-success-soft px-4 py-3 text-sm" role="status" data-testid="programme-ended">
          <span className="text-fg">
            <strong className="font-semibold">{endedReport.programmeName}</strong> has ended. Its report was written to Reports.
          </span>
          <span className="flex items-center gap-2">
            <Link to="/reports" hash={`${REPORT_HASH_PREFIX}${endedReport.id}`} className={buttonClasses('primary', 'sm')}>
              View report
            </Link>
            <Button size="sm" variant="ghost" onClick={() => setEnded(null)}>
              Dismiss
            </Button>
          </span>
        </div>
      )}
      <div className="mb-4">
        <SegmentedControl label="Programme status" value={tab} onChange={setTab} options={PROGRAMME_TABS.map((t) => ({ value: t.value, label: t.label }))} />
      </div>
      {rows.length === 0 ? (
        <EmptyState icon="programmes">No programmes here yet. Create one to get started.</EmptyState>
      ) : (
        <ul className="space-y-2" aria-label="Programmes">
          {rows.map((p) => {
            const badge = automationBadge(p);
            return (
              <li key={p.id}>
                <Card className="flex flex-wrap items-center gap-4 px-5 py-4">
                  <div className="min-w-0 flex-1">
                    <p className="truncate font-semibold text-fg" data-testid="programme-name">
                      {p.name}
                    </p>
                    <p className="mt-0.5 text-sm text-fg-muted">
                      {[p.date && formatLongDate(p.date), p.startTime && formatClockTime(p.startTime, timeFormat), `${itemCountLabel(p.items.length)} · ${formatDurationSummary(totalDuration(p.items))}`]
                        .filter(Boolean)
                        .join(' · ')}
                    </p>
                  </div>
                  {badge && <span className="rounded-full bg-accent-soft px-2.5 py-0.5 text-xs font-medium text-accent-text">{badge}</span>}
                  <span className="rounded-full bg-surface-2 px-2.5 py-0.5 text-xs font-semibold tracking-wide text-fg-muted">{STATUS_LABELS[p.status]}</span>
                  {p.status === 'ready' && (
                    <Link to="/programmes/$programmeId/start" params={{ programmeId: p.id }} className={buttonClasses('ghost', 'sm')} aria-label={`Pre-live check for ${p.name}`}>
                      Pre-live check
                    </Link>
                  )}
                  <Link to="/programmes/$programmeId" params={{ programmeId: p.id }} className={buttonClasses('secondary', 'sm')} aria-label={`Open ${p.name}`}>
                    Open
                  </Link>
                </Card>
              </li>
            );
          })}
        </ul>
      )}
    </Page>
  );
}
