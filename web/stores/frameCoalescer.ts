// Collapses a burst of values (a colour drag fires dozens of events a second)
// into at most one delivery per animation frame, always with the latest
// value, so the last value of a burst is never lost.

export type ScheduleFrame = (run: () => void) => unknown;

export interface FrameCoalescer<T> {
  /** Keeps the value; delivers it on the next frame unless a newer one comes first. */
  push(value: T): void;
  /** Delivers a waiting value now (end of a drag, unmount). */
  flush(): void;
}

const nextFrame: ScheduleFrame = (run) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(run) : setTimeout(run, 16);

export function createFrameCoalescer<T>(deliver: (value: T) => void, schedule: ScheduleFrame = nextFrame): FrameCoalescer<T> {
  let pending: { value: T } | null = null;
  let scheduled = false;
  const flush = () => {
    if (!pending) return;
    const { value } = pending;
    pending = null;
    deliver(value);
  };
  return {
    push(value) {
      pending = { value };
      if (scheduled) return;
      scheduled = true;
      schedule(() => {
        scheduled = false;
        flush();
      });
    },
    flush,
  };
}
