// Which screen shows a timer room: a room reaches a monitor through the
// output that holds that monitor, created on demand.

import type { Monitor } from './monitors';
import { OUTPUT_TYPE_PHYSICAL, type OutputRecord } from './outputsModel';
import { isRoomActive, roomState, type RoomState, type TimerRoom } from './roomsModel';

export const NO_MONITORS_WARNING = 'No display was detected. Connect a screen, then select Rescan.';
export const SCREEN_GONE_WARNING = 'The previously assigned screen is no longer connected. Choose another connected display.';

/** The output whose source is this room, if any. */
export function outputShowingRoom(outputs: readonly OutputRecord[], roomId: string): OutputRecord | undefined {
  return outputs.find((o) => o.source.kind === 'room' && o.source.roomId === roomId);
}

/** The monitor the selector shows for a room: its output's monitor when that was in the last scan, else "" (not assigned). */
export function selectedMonitorId(outputs: readonly OutputRecord[], roomId: string, monitors: readonly Monitor[]): string {
  const monitorId = outputShowingRoom(outputs, roomId)?.monitorId ?? null;
  return monitorId !== null && monitors.some((m) => m.id === monitorId) ? monitorId : '';
}

export function screenWarning(outputs: readonly OutputRecord[], roomId: string, monitors: readonly Monitor[]): string | null {
  if (monitors.length === 0) return NO_MONITORS_WARNING;
  const monitorId = outputShowingRoom(outputs, roomId)?.monitorId ?? null;
  if (monitorId !== null && !monitors.some((m) => m.id === monitorId)) return SCREEN_GONE_WARNING;
  return null;
}

/** "External Display 1 · 1280×720", with " · this computer" for the main monitor. */
export function monitorOptionLabel(monitor: Monitor): string {
  return `${monitor.name} · ${monitor.width}×${monitor.height}${monitor.primary ? ' · this computer' : ''}`;
}

export function outputNameForMonitor(monitor: Monitor): string {
  if (monitor.primary) return 'Main Display';
  return monitor.name.trim() || 'Connected Display';
}

export interface RoomScreenOps {
  addPhysicalOutput(monitorId: string, name: string): string | null;
  assignRoomToOutput(roomId: string, outputId: string | null): void;
}

/** Shows the room on the monitor (null: on no output at all). */
export function assignRoomScreen(roomId: string, monitor: Monitor | null, outputs: readonly OutputRecord[], ops: RoomScreenOps): void {
  if (!monitor) {
    ops.assignRoomToOutput(roomId, null);
    return;
  }
  const existing = outputs.find((o) => o.type === OUTPUT_TYPE_PHYSICAL && o.monitorId === monitor.id);
  const outputId = existing?.id ?? ops.addPhysicalOutput(monitor.id, outputNameForMonitor(monitor));
  if (outputId) ops.assignRoomToOutput(roomId, outputId);
}

export interface RoomSummary {
  total: number;
  running: number;
  paused: number;
  ready: number;
}

export function roomSummary(rooms: readonly TimerRoom[], now: number): RoomSummary {
  const states: RoomState[] = rooms.map((r) => roomState(r.timer, now));
  return {
    total: rooms.length,
    running: states.filter(isRoomActive).length,
    paused: states.filter((s) => s === 'paused').length,
    ready: states.filter((s) => s === 'ready').length,
  };
}

export function connectedDisplaysText(count: number): string {
  return `${count} connected display${count === 1 ? '' : 's'}`;
}
