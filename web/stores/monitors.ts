// Monitor records, built fresh from the host's screen list on every scan.
// Positions and sizes are physical pixels; the id is the position, so a
// monitor keeps its id for as long as it stays where it is.

import { invokeNative, isInsideHost } from '../platform/native';

export interface Monitor {
  id: string;
  name: string;
  width: number;
  height: number;
  scaleFactor: number;
  x: number;
  y: number;
  primary: boolean;
}

export const MAIN_DISPLAY_NAME = 'Main Display';

export function monitorId(x: number, y: number): string {
  return `monitor-${x}-${y}`;
}

function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/**
 * Monitor records from the host's list (each entry: x, y, width, height in
 * physical pixels and scaleFactor). The monitor at (0, 0) is the main one;
 * the others are named by their place in the host's list, counting from 0.
 * Entries without a usable size are left out.
 */
export function monitorRecords(raw: unknown): Monitor[] {
  if (!Array.isArray(raw)) return [];
  const monitors: Monitor[] = [];
  raw.forEach((entry: unknown, index) => {
    if (typeof entry !== 'object' || entry === null) return;
    const e = entry as Record<string, unknown>;
    const x = Math.round(num(e.x, 0));
    const y = Math.round(num(e.y, 0));
    const width = Math.round(num(e.width, 0));
    const height = Math.round(num(e.height, 0));
    if (width <= 0 || height <= 0) return;
    const scale = num(e.scaleFactor, 1);
    const primary = x === 0 && y === 0;
    monitors.push({
      id: monitorId(x, y),
      name: primary ? MAIN_DISPLAY_NAME : `External Display ${index}`,
      width,
      height,
      scaleFactor: scale > 0 ? scale : 1,
      x,
      y,
      primary,
    });
  });
  return monitors;
}

/** The connected monitors; an empty list outside the desktop host. Rejects when the host cannot list them. */
export async function listMonitors(): Promise<Monitor[]> {
  if (!isInsideHost()) return [];
  return monitorRecords(await invokeNative('list_monitors'));
}

/** "External Display 1 · 1920 × 1080" */
export function monitorLabel(monitor: Monitor, separator = ' × '): string {
  return `${monitor.name} · ${monitor.width}${separator}${monitor.height}`;
}
