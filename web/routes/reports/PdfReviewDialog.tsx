import { customPeriodError, formatPeriodDate, type ReportPeriod } from '../../reports/reportPeriod';
import { Button, Dialog, Notice } from '../../ui';

interface Props {
  open: boolean;
  period: ReportPeriod;
  eventCount: number;
  busy: boolean;
  progress: string | null;
  onCancel: () => void;
  onContinue: () => void;
}

function periodText(period: ReportPeriod): string {
  if (period.kind === 'all') return 'All completed events';
  if (period.kind === 'days') return `Last ${period.days} days`;
  const from = formatPeriodDate(period.from);
  const to = formatPeriodDate(period.to);
  return from && to ? `${from} to ${to}` : 'Choose both custom dates';
}

const PERIOD_ERRORS = {
  missing: 'Select both a start date and an end date for this report.',
  order: 'The end date must be on or after the start date.',
} as const;

/** What the period PDF will hold, checked before the Save As window. */
export function PdfReviewDialog({ open, period, eventCount, busy, progress, onCancel, onContinue }: Props) {
  const error = customPeriodError(period);
  return (
    <Dialog
      open={open}
      title="Review before downloading"
      onDismiss={busy ? undefined : onCancel}
      footer={
        <>
          <Button onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
          <Button variant="primary" onClick={onContinue} disabled={busy || eventCount === 0 || error !== null}>
            Continue to Save As
          </Button>
        </>
      }
    >
      <p className="text-xs font-semibold uppercase tracking-wide text-accent-text">Report setup</p>
      <dl className="mt-3 grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 text-sm">
        <dt className="text-fg-muted">Reporting period</dt>
        <dd className="font-medium text-fg">{periodText(period)}</dd>
        <dt className="text-fg-muted">Events included</dt>
        <dd className="font-medium tabular-nums text-fg">{eventCount}</dd>
        <dt className="text-fg-muted">Report format</dt>
        <dd className="font-medium text-fg">Executive PDF</dd>
      </dl>
      {error && (
        <Notice tone="danger" className="mt-4">
          {PERIOD_ERRORS[error]}
        </Notice>
      )}
      <p className="mt-4 text-[13px] text-fg-muted">
        The PDF will include the executive overview, trend, planning insights and detailed event breakdown. Messages and
        access codes are never included.
      </p>
      {progress && (
        <Notice tone="info" className="mt-4">
          {progress}
        </Notice>
      )}
    </Dialog>
  );
}
