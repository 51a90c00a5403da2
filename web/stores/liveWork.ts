// Whether timing work is under way in this window: the main timer is not idle
// or a live programme session is active. Guards destructive actions such as
// clearing local data.
//
// Until the timer engine and the live session store exist nothing can be
// running, so this answers false. They connect here: `isLiveWorkActive`
// reads their snapshots and `subscribeLiveWork` forwards their changes.

export function isLiveWorkActive(): boolean {
  return false;
}

export function subscribeLiveWork(listener: () => void): () => void {
  void listener;
  return () => {};
}
