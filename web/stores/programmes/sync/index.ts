// Workspace programme sync: the deletion queue, the pass and its schedule.
import { subscribeProgrammes } from '../programmes';
import { onDeletionQueued, watchProgrammeRemovals } from './deletionQueue';
import { isAdoptingSyncedList, requestSyncPass } from './syncPass';
import { startSyncScheduler } from './syncScheduler';

export { watchProgrammeRemovals } from './deletionQueue';
export { requestSyncPass } from './syncPass';

/** Keeps this window's workspace programmes in step with the service until the answer is called. */
export function startProgrammeSync(): () => void {
  watchProgrammeRemovals();
  return startSyncScheduler({
    pass: () => requestSyncPass(),
    onProgrammesChanged: subscribeProgrammes,
    onDeletionQueued,
    isOwnChange: isAdoptingSyncedList,
    onOnline: (listener) => {
      window.addEventListener('online', listener);
      return () => window.removeEventListener('online', listener);
    },
  });
}
