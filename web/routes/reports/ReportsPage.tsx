import { useMemo, useState } from 'react';
import type { PdfProgress } from '../../reports/pdf/reportPdfJob';
import { exportReportCsv, exportReportPdf } from '../../reports/reportExports';
import { summariseReports } from '../../reports/reportFigures';
import { periodSubtitle, reportsInPeriod, type ReportPeriod } from '../../reports/reportPeriod';
import type { SaveOutcome } from '../../reports/saveReports';
import { useStore } from '../../stores/createStore';
import type { ServiceReport } from '../../stores/live/liveModel';
import { reportsStore } from '../../stores/live/reports';
import { Button, Card, EmptyState, Field, Notice, Page, PageHeader, SegmentedControl, TextInput } from '../../ui';
import { REPORT_HASH_PREFIX } from '../programmes/endedProgramme';
import { CompletedEventRow } from './CompletedEventRow';
import { FigureCards } from './FigureCards';
import { PdfReviewDialog } from './PdfReviewDialog';

type PeriodChoice = '7' | '30' | 'all' | 'custom';

const PERIOD_OPTIONS: { value: PeriodChoice; label: string }[] = [
  { value: '7', label: 'Last 7 days' },
  { value: '30', label: 'Last 30 days' },
  { value: 'all', label: 'All time' },
  { value: 'custom', label: 'Custom dates' },
];

function toPeriod(choice: PeriodChoice, from: string, to: string): ReportPeriod {
  if (choice === '7') return { kind: 'days', days: 7 };
  if (choice === '30') return { kind: 'days', days: 30 };
  if (choice === 'all') return { kind: 'all' };
  return { kind: 'custom', from, to };
}

interface Status {
  tone: 'success' | 'danger' | 'info';
  text: string;
}

const toStatus = (outcome: SaveOutcome): Status => ({ tone: outcome.ok ? 'success' : 'danger', text: outcome.message });

/** The report named by the address ("#report-<id>"), or null. */
function linkedReportId(): string | null {
  const hash = typeof window === 'undefined' ? '' : decodeURIComponent(window.location.hash.replace(/^#/, ''));
  return hash.startsWith(REPORT_HASH_PREFIX) ? hash.slice(REPORT_HASH_PREFIX.length) : null;
}

export default function ReportsPage() {
  const allReports = useStore(reportsStore);
  const [choice, setChoice] = useState<PeriodChoice>('30');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [status, setStatus] = useState<Status | null>(null);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<string | null>(null);
  const [reviewing, setReviewing] = useState(false);
  // "View report" after a programme ended: that report opens with its details.
  const [linkedId] = useState(linkedReportId);

  const period = useMemo(() => toPeriod(choice, from, to), [choice, from, to]);
  const reports = useMemo(() => reportsInPeriod(allReports, period, Date.now()), [allReports, period]);
  const summary = useMemo(() => summariseReports(reports), [reports]);
  const empty = reports.length === 0;

  const trackProgress: PdfProgress = (done, total) => {
    if (total > 1) setProgress(`Preparing the PDF: ${done} of ${total} events`);
  };

  const runPdf = async (list: readonly ServiceReport[], subtitle: string, single: boolean) => {
    setBusy(true);
    setStatus({ tone: 'info', text: 'Preparing the PDF…' });
    setProgress(null);
    const outcome = await exportReportPdf(list, subtitle, single, trackProgress);
    setBusy(false);
    setProgress(null);
    setStatus(toStatus(outcome));
  };

  const onCsv = async () => {
    setBusy(true);
    setStatus(null);
    const outcome = await exportReportCsv(reports);
    setBusy(false);
    setStatus(toStatus(outcome));
  };

  const onPeriodPdf = async () => {
    await runPdf(reports, periodSubtitle(period), false);
    setReviewing(false);
  };

  const onEventPdf = (report: ServiceReport) => void runPdf([report], report.programmeName, true);

  const onFrom = (value: string) => {
    setFrom(value);
    if (value && to && to < value) setTo(value);
  };

  return (
    <Page>
      <PageHeader
        eyebrow="Event insight"
        title="Reports"
        subtitle="See where time was gained or lost."
        actions={
          <>
            <Button variant="primary" onClick={() => setReviewing(true)} disabled={empty || busy}>
              Download PDF
            </Button>
            <Button icon="upload" onClick={onCsv} disabled={empty || busy}>
              Download CSV
            </Button>
          </>
        }
      />

      <Card className="mb-4 p-4">
        <div className="flex flex-wrap items-end gap-4">
          <SegmentedControl label="Reporting period" value={choice} options={PERIOD_OPTIONS} onChange={setChoice} />
          {choice === 'custom' && (
            <>
              <Field label="From">
                <TextInput type="date" value={from} max={to || undefined} onChange={(event) => onFrom(event.target.value)} />
              </Field>
              <Field label="To">
                <TextInput type="date" value={to} min={from || undefined} onChange={(event) => setTo(event.target.value)} />
              </Field>
            </>
          )}
        </div>
        {choice === 'custom' && (!from || !to) && (
          <p className="mt-3 text-[13px] text-fg-muted">Both dates are required before a custom report can be downloaded.</p>
        )}
      </Card>

      {status && (
        <Notice tone={status.tone} className="mb-4">
          {status.text}
        </Notice>
      )}

      <FigureCards summary={summary} />

      <Card className="mt-6 p-4">
        <h2 className="text-base font-semibold text-fg">Completed events</h2>
        <div className="mt-3">
          {empty ? (
            <EmptyState icon="reports" title="No completed event reports yet">
              Complete a programme to see its report.
            </EmptyState>
          ) : (
            <ol aria-label="Completed events" className="divide-y divide-line rounded-lg border border-line">
              {reports.map((report) => (
                <CompletedEventRow key={report.id} report={report} busy={busy} onPdf={onEventPdf} linked={report.id === linkedId} />
              ))}
            </ol>
          )}
        </div>
      </Card>

      <PdfReviewDialog
        open={reviewing}
        period={period}
        eventCount={reports.length}
        busy={busy}
        progress={progress}
        onCancel={() => setReviewing(false)}
        onContinue={onPeriodPdf}
      />
    </Page>
  );
}
