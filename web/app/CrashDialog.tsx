// Offers the report of an unexpected end of the previous run. Only inside the
// desktop host: asks once when the frame appears, and stays open until the
// operator dismisses or deletes the report (both remove it).

import { useEffect, useId, useState } from 'react';
import { invokeNative, isInsideHost } from '../platform/native';
import { useStore } from '../stores/createStore';
import { Button, Dialog } from '../ui';
import { asCrashReport, formatCrashTime, type CrashReport } from './crashReport';
import { claimModalTurn, MODAL_RANK, modalTurnStore } from './modalTurn';

const TURN_ID = 'crash-report';

export function CrashDialog() {
  const [report, setReport] = useState<CrashReport | null>(null);
  const [showDetails, setShowDetails] = useState(false);
  const detailsId = useId();
  const turn = useStore(modalTurnStore);

  // The turn is held from the question until the report is closed, so the
  // tour waits for the answer instead of opening over the report.
  useEffect(() => {
    if (!isInsideHost()) return;
    let active = true;
    const release = claimModalTurn(TURN_ID, MODAL_RANK.crashReport);
    invokeNative('get_pending_crash_report').then(
      (answer) => {
        if (!active) return;
        const found = asCrashReport(answer);
        setReport(found);
        if (!found) release();
      },
      () => {
        /* no report to offer */
        release();
      },
    );
    return () => {
      active = false;
      release();
    };
  }, []);

  useEffect(() => {
    if (report) return claimModalTurn(TURN_ID, MODAL_RANK.crashReport);
    return undefined;
  }, [report]);

  if (!report || turn !== TURN_ID) return null;

  const close = () => {
    invokeNative('delete_pending_crash_report').catch(() => {
      /* the report shows again next time */
    });
    setReport(null);
  };

  const rows: Array<[string, string, boolean]> = [
    ['When', formatCrashTime(report.occurredAtMs), false],
    ['Version', report.appVersion, false],
    ['System', report.operatingSystem, false],
    ['Summary', report.summary, false],
    ['Technical detail', report.technicalDetail, true],
  ];

  return (
    <Dialog
      open
      alert
      size="lg"
      closeOnEscape={false}
      closeOnOutsideClick={false}
      title="Tavrelin closed unexpectedly"
      description="A privacy-filtered diagnostic report is available. Nothing will be uploaded without your permission."
      footer={
        <div className="flex w-full flex-col gap-3">
          <div className="flex flex-wrap items-center justify-end gap-2">
            <Button variant="secondary" onClick={close}>
              Dismiss
            </Button>
            <Button variant="primary" onClick={close}>
              Delete report
            </Button>
          </div>
          <p className="text-xs text-fg-subtle">
            Secure crash-report sending is not available in this pilot build. You can review or delete the local diagnostic report; nothing is uploaded automatically.
          </p>
        </div>
      }
    >
      <Button size="sm" variant="secondary" aria-expanded={showDetails} aria-controls={detailsId} onClick={() => setShowDetails((v) => !v)}>
        {showDetails ? 'Hide report' : 'Review report'}
      </Button>
      {showDetails && (
        <div id={detailsId} className="mt-4 rounded-lg border border-line bg-surface-2 p-4">
          <dl className="grid grid-cols-[max-content_minmax(0,1fr)] gap-x-6 gap-y-2 text-sm">
            {rows.map(([term, value, mono]) => (
              <div key={term} className="contents">
                <dt className="font-medium text-fg-muted">{term}</dt>
                <dd className={mono ? 'whitespace-pre-wrap break-all font-mono text-[12.5px] text-fg' : 'text-fg'}>{value}</dd>
              </div>
            ))}
          </dl>
          <p className="mt-3 text-xs text-fg-muted">
            Quiz content, messages, room links, access tokens, email addresses and organisation data are excluded.
          </p>
        </div>
      )}
    </Dialog>
  );
}
