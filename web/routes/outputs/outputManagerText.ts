// Texts of the output manager that depend on data: the repair notice, how an
// assigned monitor is described, status labels and monitor badges.

import type { Monitor } from '../../stores/monitors';
import { OUTPUT_TYPE_PHYSICAL, type OutputRecord, type OutputStatus } from '../../stores/outputsModel';

/** "Tavrelin recovered 2 duplicate display assignments. The extra cards were kept, …" */
export function repairNoticeText(count: number): string {
  const plural = count !== 1;
  return (
    `Tavrelin recovered ${count} duplicate display assignment${plural ? 's' : ''}. ` +
    `The extra card${plural ? 's were' : ' was'} kept, turned off and unassigned so no settings were lost.`
  );
}

export function assignedMonitorText(output: OutputRecord, monitors: readonly Monitor[]): string {
  if (output.monitorId === null) return 'No display assigned';
  const monitor = monitors.find((m) => m.id === output.monitorId);
  return monitor ? `${monitor.name} · ${monitor.width} × ${monitor.height}` : 'Assigned display disconnected';
}

export const STATUS_LABELS: Record<OutputStatus, string> = { ready: 'Ready', live: 'Live', blackout: 'Blackout', off: 'Off' };

export type MonitorBadge = { kind: 'current' } | { kind: 'assigned'; to: OutputRecord } | { kind: 'available' };

/** How a monitor relates to the output whose display is being changed. */
export function monitorBadge(monitor: Monitor, output: OutputRecord, outputs: readonly OutputRecord[]): MonitorBadge {
  if (output.monitorId === monitor.id) return { kind: 'current' };
  const holder = outputs.find((o) => o.id !== output.id && o.type === OUTPUT_TYPE_PHYSICAL && o.monitorId === monitor.id);
  return holder ? { kind: 'assigned', to: holder } : { kind: 'available' };
}

export function monitorBadgeText(badge: MonitorBadge): string {
  if (badge.kind === 'current') return 'Current';
  if (badge.kind === 'assigned') return `Assigned to ${badge.to.name}`;
  return 'Available';
}

/** Monitors no physical output holds. */
export function availableMonitors(monitors: readonly Monitor[], outputs: readonly OutputRecord[]): Monitor[] {
  return monitors.filter((m) => !outputs.some((o) => o.type === OUTPUT_TYPE_PHYSICAL && o.monitorId === m.id));
}

/** The name a new output for this monitor gets. */
export function nameForMonitor(monitor: Monitor): string {
  return monitor.primary ? 'Main Display' : monitor.name;
}
