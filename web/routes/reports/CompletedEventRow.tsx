import { useEffect, useId, useRef, useState } from 'react';
import { formatScreenDuration } from '../../reports/reportDurations';
import { reportFigures } from '../../reports/reportFigures';
import type { ServiceReport } from '../../stores/live/liveModel';
import { Button, cx } from '../../ui';
import { eventOutcome, eventStartText, itemDifference } from './reportTexts';

interface Props {
  report: ServiceReport;
  busy: boolean;
  onPdf: (report: ServiceReport) => void;
  /** The address links to this report: it opens with its details, scrolled into view. */
  linked?: boolean;
}

/** One completed event: its figures, a PDF button and the item table on request. */
export function CompletedEventRow({ report, busy, onPdf, linked = false }: Props) {
  const [open, setOpen] = useState(linked);
  const row = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (linked) row.current?.scrollIntoView({ block: 'start' });
  }, [linked]);
  const detailsId = useId();
  const figures = reportFigures(report);
  const outcome = eventOutcome(figures);
  return (
    <li ref={row} className={cx('px-4 py-3', linked && 'bg-accent-soft')} data-report-id={report.id} aria-current={linked ? 'true' : undefined}>
      <div className="grid grid-cols-1 items-center gap-x-6 gap-y-2 md:grid-cols-[minmax(0,1fr)_7rem_9rem_auto]">
        <div className="min-w-0">
          <p className="break-words font-semibold text-fg">{report.programmeName}</p>
          <p className="text-[13px] text-fg-muted">{eventStartText(report.actualStart)}</p>
        </div>
        <div className="text-[13px]">
          <p className="text-fg-muted">Actual duration</p>
          <p className="font-semibold tabular-nums text-fg">{formatScreenDuration(figures.actualSeconds)}</p>
        </div>
        <p className={cx('text-sm font-semibold tabular-nums', outcome.late ? 'text-danger-text' : 'text-fg')}>
          {outcome.text}
        </p>
        <div className="flex gap-2">
          <Button size="sm" onClick={() => onPdf(report)} disabled={busy} aria-label={`PDF for ${report.programmeName}`}>
            PDF
          </Button>
          <Button
            size="sm"
            variant="ghost"
            aria-expanded={open}
            aria-controls={detailsId}
            onClick={() => setOpen((value) => !value)}
          >
            {open ? 'Hide details' : 'Show details'}
          </Button>
        </div>
      </div>
      {open && (
        <div id={detailsId} className="mt-3 rounded-lg border border-line">
          <p className="flex gap-4 border-b border-line px-3 py-2 text-[13px] text-fg-muted">
            <span>Planned: {formatScreenDuration(figures.plannedSeconds)}</span>
            <span>
              {report.items.length} {report.items.length === 1 ? 'item' : 'items'}
            </span>
          </p>
          <table className="w-full text-left text-[13px]">
            <thead className="text-fg-muted">
              <tr>
                <th scope="col" className="px-3 py-2 font-semibold">Item</th>
                <th scope="col" className="px-3 py-2 font-semibold">Result</th>
                <th scope="col" className="px-3 py-2 font-semibold">Planned</th>
                <th scope="col" className="px-3 py-2 font-semibold">Actual</th>
                <th scope="col" className="px-3 py-2 font-semibold">Difference</th>
              </tr>
            </thead>
            <tbody>
              {report.items.map((item) => {
                const difference = itemDifference(item.plannedSeconds, item.actualSeconds);
                return (
                  <tr key={item.id} className="border-t border-line">
                    <td className="break-words px-3 py-2 text-fg">{item.title}</td>
                    <td className="px-3 py-2 text-fg-muted">{item.status.replace('-', ' ')}</td>
                    <td className="px-3 py-2 tabular-nums">{formatScreenDuration(item.plannedSeconds)}</td>
                    <td className="px-3 py-2 tabular-nums">
                      {item.actualSeconds === null ? '—' : formatScreenDuration(item.actualSeconds)}
                    </td>
                    <td className={cx('px-3 py-2 tabular-nums', difference.over && 'font-semibold text-danger-text')}>
                      {difference.text}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </li>
  );
}
