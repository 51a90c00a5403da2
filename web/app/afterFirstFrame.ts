// Runs a task once the window has drawn its first frame, so what the page
// shows while it loads is on screen before a long task takes the page's
// thread. A window that draws nothing (minimised, hidden) gets no frame: the
// task then runs after `fallbackMs` all the same.

export const FIRST_FRAME_FALLBACK_MS = 250;

export function afterFirstFrame(task: () => void, fallbackMs: number = FIRST_FRAME_FALLBACK_MS): void {
  let done = false;
  const runOnce = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    task();
  };
  const fallback = setTimeout(runOnce, fallbackMs);
  if (typeof requestAnimationFrame !== 'function') {
    runOnce();
    return;
  }
  // The frame callback runs before that frame is drawn; the timeout after it.
  requestAnimationFrame(() => setTimeout(runOnce, 0));
}
