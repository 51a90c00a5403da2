// Dialogs of the output manager: preview, change display (with the transfer
// confirmation) and add output.

import { useState, type ReactNode } from 'react';
import { Link } from '@tanstack/react-router';
import { hasScreen } from '../../app/routeTable';
import { OutputCanvas } from '../../canvases/OutputCanvas';
import type { Monitor } from '../../stores/monitors';
import { addPhysicalOutput, assignMonitor } from '../../stores/outputs';
import type { OutputRecord } from '../../stores/outputsModel';
import { physicalOutputService as service } from '../../stores/outputsService';
import { Button, buttonClasses, cx, Dialog } from '../../ui';
import { availableMonitors, monitorBadge, monitorBadgeText, nameForMonitor, type MonitorBadge } from './outputManagerText';
import { useMonitorScan, type MonitorScan } from './useMonitorScan';
import { COLLABORATION_ANCHORS } from '../../collaboration/sectionLinks';

export function PreviewDialog({ output, onClose }: { output: OutputRecord; onClose: () => void }) {
  return (
    <Dialog
      open
      size="lg"
      title={`${output.name} — Preview`}
      description="Exactly what this output is showing right now."
      onDismiss={onClose}
      footer={
        <Button variant="primary" onClick={onClose}>
          Close
        </Button>
      }
    >
      <div className="aspect-video w-full overflow-hidden rounded-lg border border-line bg-black">
        <OutputCanvas outputId={output.id} />
      </div>
    </Dialog>
  );
}

function Badge({ tone, children }: { tone: 'neutral' | 'accent' | 'warning' | 'success'; children: string }) {
  const tones = {
    neutral: 'bg-surface-3 text-fg-muted',
    accent: 'bg-accent-soft text-accent-text',
    warning: 'bg-warning-soft text-warning-text',
    success: 'bg-success-soft text-success-text',
  };
  return <span className={cx('inline-flex shrink-0 items-center rounded-full px-2 py-0.5 text-[12px] font-medium', tones[tone])}>{children}</span>;
}

function RescanButton({ scan }: { scan: MonitorScan }) {
  return (
    <Button size="sm" icon="refresh" onClick={scan.rescan} disabled={scan.scanning}>
      {scan.scanning ? 'Scanning…' : 'Rescan displays'}
    </Button>
  );
}

const badgeTone = (badge: MonitorBadge) => (badge.kind === 'current' ? 'accent' : badge.kind === 'assigned' ? 'warning' : 'success');

export function ChangeDisplayDialog({ output, outputs, onClose }: { output: OutputRecord; outputs: readonly OutputRecord[]; onClose: () => void }) {
  const scan = useMonitorScan();
  const [transfer, setTransfer] = useState<{ monitor: Monitor; from: OutputRecord } | null>(null);
  const [busy, setBusy] = useState(false);

  const assign = async (monitor: Monitor, from: OutputRecord | null) => {
    setBusy(true);
    const closing = [service.closeOutput(output), from ? service.closeOutput(from) : Promise.resolve()];
    await Promise.allSettled(closing);
    assignMonitor(output.id, monitor.id);
    setBusy(false);
    setTransfer(null);
    onClose();
  };

  const choose = (monitor: Monitor) => {
    const badge = monitorBadge(monitor, output, outputs);
    if (badge.kind === 'assigned') setTransfer({ monitor, from: badge.to });
    else void assign(monitor, null);
  };

  return (
    <>
      <Dialog
        open
        title="Change Display"
        description={`Choose the physical monitor used by ${output.name}. Assigned monitors can be transferred after confirmation.`}
        onDismiss={busy ? undefined : onClose}
        footer={
          <Button onClick={onClose} disabled={busy}>
            Cancel
          </Button>
        }
      >
        <div className="mb-3 flex justify-end">
          <RescanButton scan={scan} />
        </div>
        {scan.scanned && scan.monitors.length === 0 ? (
          <p className="rounded-lg border border-dashed border-line-strong px-4 py-6 text-center text-sm text-fg-muted">No physical displays detected.</p>
        ) : (
          <ul className="space-y-2">
            {scan.monitors.map((monitor) => {
              const badge = monitorBadge(monitor, output, outputs);
              return (
                <li key={monitor.id}>
                  <MonitorChoice monitor={monitor} disabled={badge.kind === 'current' || busy} onChoose={() => choose(monitor)}>
                    <Badge tone={badgeTone(badge)}>{monitorBadgeText(badge)}</Badge>
                  </MonitorChoice>
                </li>
              );
            })}
          </ul>
        )}
      </Dialog>
      {transfer && (
        <Dialog
          open
          alert
          title="Transfer this display?"
          description={`${transfer.monitor.name} is assigned to ${transfer.from.name}. Transferring it will turn that output off and leave it unassigned.`}
          footer={
            <>
              <Button onClick={() => setTransfer(null)} disabled={busy}>
                Cancel
              </Button>
              <Button variant="primary" onClick={() => void assign(transfer.monitor, transfer.from)} disabled={busy}>
                Transfer display
              </Button>
            </>
          }
        />
      )}
    </>
  );
}

export function AddOutputDialog({ outputs, onClose }: { outputs: readonly OutputRecord[]; onClose: () => void }) {
  const scan = useMonitorScan();
  const free = availableMonitors(scan.monitors, outputs);
  const networkDisplays = hasScreen('/collaboration');
  const select = (monitor: Monitor) => {
    if (addPhysicalOutput(monitor.id, nameForMonitor(monitor))) onClose();
  };
  return (
    <Dialog
      open
      title="Add Output"
      description="Select an available connected physical display to create a new output."
      onDismiss={onClose}
      footer={<Button onClick={onClose}>Cancel</Button>}
    >
      <div className="space-y-4">
        <section aria-label="Physical Displays" className="rounded-lg border border-line p-4">
          <div className="mb-3 flex flex-wrap items-center justify-between gap-2">
            <div className="flex items-center gap-2">
              <h3 className="text-sm font-semibold text-fg">Physical Displays</h3>
              <Badge tone={scan.scanning ? 'neutral' : 'success'}>{scan.scanning ? 'Detecting' : `${free.length} available`}</Badge>
            </div>
            <RescanButton scan={scan} />
          </div>
          {scan.scanning ? (
            <p className="text-sm text-fg-muted">Detecting connected displays…</p>
          ) : free.length > 0 ? (
            <ul className="space-y-2">
              {free.map((monitor) => (
                <li key={monitor.id}>
                  <MonitorChoice monitor={monitor} onChoose={() => select(monitor)}>
                    <Badge tone="accent">Select</Badge>
                  </MonitorChoice>
                </li>
              ))}
            </ul>
          ) : scan.monitors.length > 0 ? (
            <div className="text-sm">
              <p className="font-semibold text-fg">All physical displays are assigned</p>
              <p className="mt-1 text-fg-muted">
                There are no unused physical displays available for a new output. Reassign an existing output if you want to use a different display.
              </p>
            </div>
          ) : (
            <p className="text-sm text-fg-muted">No physical displays detected.</p>
          )}
        </section>
        <section aria-label="Network Display" className="rounded-lg border border-line p-4">
          <div className="mb-2 flex items-center gap-2">
            <h3 className="text-sm font-semibold text-fg">Network Display</h3>
            {networkDisplays ? <Badge tone="success">Available</Badge> : <Badge tone="neutral">Not in this version</Badge>}
          </div>
          <p className="text-sm text-fg-muted">
            Use a secure, read-only HTTPS link on an iPad, phone, smart TV or laptop. The operator controller remains the only device that can change the timer.
          </p>
          {networkDisplays ? (
            <Link to="/collaboration" hash={COLLABORATION_ANCHORS.links} className={buttonClasses('secondary', 'sm', 'mt-3')} onClick={onClose}>
              Get audience display link
            </Link>
          ) : (
            <p className="mt-2 text-sm text-fg-muted">
              Audience display links come with the Collaboration screen, which this version of Tavrelin does not include yet. Until then, show the timer on a display connected to this computer.
            </p>
          )}
        </section>
      </div>
    </Dialog>
  );
}

/** One connected display as a full-width choice: its name, size and kind, then `children` (a badge). */
function MonitorChoice({ monitor, disabled = false, onChoose, children }: { monitor: Monitor; disabled?: boolean; onChoose: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onChoose}
      className="flex w-full items-center justify-between gap-3 rounded-lg border border-line bg-surface px-4 py-3 text-left transition-colors hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus disabled:cursor-default disabled:opacity-70 disabled:hover:bg-surface"
    >
      <span className="min-w-0">
        <span className="block text-sm font-semibold text-fg">{monitor.name}</span>
        <span className="block text-[13px] text-fg-muted">
          {monitor.width} × {monitor.height} · {monitor.primary ? 'Main display' : 'External display'}
        </span>
      </span>
      {children}
    </button>
  );
}
