// When sync passes run while the window is signed in: at once on start,
// 1.5 s after the last change of the programme store (later changes
// postpone it), 1.5 s after a deletion is queued, at once when the device
// comes back online, and every 60 s. Passes never throw.

export const CHANGE_DELAY_MS = 1500;
export const TICK_MS = 60_000;

export interface SchedulerSources {
  /** Starts a pass (or joins the running one). */
  pass(): Promise<unknown>;
  /** Subscribes to programme store changes; answers the unsubscribe function. */
  onProgrammesChanged(listener: () => void): () => void;
  onDeletionQueued(listener: () => void): () => void;
  /** Changes the pass itself wrote (they need no pass of their own). */
  isOwnChange(): boolean;
  onOnline(listener: () => void): () => void;
}

/** Starts scheduling; answers the function that stops it. */
export function startSyncScheduler(sources: SchedulerSources): () => void {
  let stopped = false;
  let debounce: ReturnType<typeof setTimeout> | null = null;

  const run = () => {
    if (stopped) return;
    void sources.pass().catch(() => undefined);
  };
  const later = () => {
    if (stopped) return;
    if (debounce !== null) clearTimeout(debounce);
    debounce = setTimeout(() => {
      debounce = null;
      run();
    }, CHANGE_DELAY_MS);
  };

  const unsubscribe = [
    sources.onProgrammesChanged(() => {
      if (!sources.isOwnChange()) later();
    }),
    sources.onDeletionQueued(later),
    sources.onOnline(run),
  ];
  const tick = setInterval(run, TICK_MS);
  run();

  return () => {
    stopped = true;
    if (debounce !== null) clearTimeout(debounce);
    clearInterval(tick);
    for (const off of unsubscribe) off();
  };
}
