// Notices about display windows the desktop host moved by itself: when a
// monitor is unplugged, its display goes to the operator's monitor in a
// window and keeps showing; when the monitor comes back, so does the display.
// The host tells the main window with a `tavrelin:display-moved` event whose
// detail is { label, reason: 'monitor-lost' | 'monitor-back' }.

import { createStore } from './createStore';
import { getOutputsState } from './outputs';
import type { OutputRecord } from './outputsModel';
import { outputWindowLabel } from './outputsWindows';

export const DISPLAY_MOVED_EVENT = 'tavrelin:display-moved';

export type DisplayMoveReason = 'monitor-lost' | 'monitor-back';

export interface DisplayMoveNotice {
  id: number;
  label: string;
  reason: DisplayMoveReason;
  text: string;
}

/** The event's detail when it is well formed, else null. */
export function readDisplayMove(detail: unknown): { label: string; reason: DisplayMoveReason } | null {
  if (typeof detail !== 'object' || detail === null) return null;
  const { label, reason } = detail as Record<string, unknown>;
  if (typeof label !== 'string' || label === '' || label.length > 200) return null;
  if (reason !== 'monitor-lost' && reason !== 'monitor-back') return null;
  return { label, reason };
}

/** The name the operator knows the display by. */
export function displayName(label: string, outputs: readonly OutputRecord[]): string {
  const output = outputs.find((o) => outputWindowLabel(o.id) === label);
  if (output) return output.name;
  if (label === outputWindowLabel('quiz')) return 'Quiz Display';
  return 'A display';
}

export function displayMoveText(name: string, reason: DisplayMoveReason): string {
  return reason === 'monitor-lost'
    ? `The monitor showing “${name}” was disconnected. The display moved to this screen in a window and keeps showing. Plug the monitor back in to return it.`
    : `“${name}” is back on its monitor.`;
}

let nextId = 1;

export const displayMovesStore = createStore<readonly DisplayMoveNotice[]>({
  load: () => [],
  start: (store) => {
    if (typeof window === 'undefined') return;
    window.addEventListener(DISPLAY_MOVED_EVENT, (event) => {
      const move = readDisplayMove((event as CustomEvent<unknown>).detail);
      if (!move) return;
      const text = displayMoveText(displayName(move.label, getOutputsState().outputs), move.reason);
      // One notice per display: the newest word replaces the older one.
      const others = store.getSnapshot().filter((n) => n.label !== move.label);
      store.set([...others, { id: nextId++, ...move, text }]);
    });
  },
});

export function dismissDisplayMove(id: number): void {
  displayMovesStore.set(displayMovesStore.getSnapshot().filter((n) => n.id !== id));
}
