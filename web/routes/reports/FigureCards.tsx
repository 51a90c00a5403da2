import { formatScreenDuration } from '../../reports/reportDurations';
import type { ReportSummary } from '../../reports/reportFigures';
import { Card, cx } from '../../ui';

interface FigureProps {
  label: string;
  value: string;
  detail: string;
  alert?: boolean;
}

function Figure({ label, value, detail, alert = false }: FigureProps) {
  return (
    <Card className="p-4">
      <p className="text-xs font-semibold uppercase tracking-wide text-fg-muted">{label}</p>
      <p className={cx('mt-2 text-2xl font-bold tabular-nums', alert ? 'text-danger-text' : 'text-fg')}>{value}</p>
      <p className={cx('mt-1 text-[13px]', alert ? 'text-danger-text' : 'text-fg-muted')}>{detail}</p>
    </Card>
  );
}

/** The four figures of the chosen period. */
export function FigureCards({ summary }: { summary: ReportSummary }) {
  const late = summary.averageVarianceSeconds > 0;
  return (
    <section aria-label="Figures for the period" className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4">
      <Figure label="Events" value={String(summary.services)} detail={`${summary.onTimeRate}% finished on time`} />
      <Figure
        label="Average finish"
        value={summary.services === 0 ? '—' : formatScreenDuration(summary.averageVarianceSeconds)}
        detail={late ? 'later than planned' : 'on time or early'}
        alert={late}
      />
      <Figure
        label="Time recovered"
        value={formatScreenDuration(summary.timeRecoveredSeconds)}
        detail="through approved allocation changes"
      />
      <Figure
        label="Items over time"
        value={String(summary.exceededItems)}
        detail={`${summary.skippedItems} skipped`}
        alert={summary.exceededItems > 0}
      />
    </section>
  );
}
