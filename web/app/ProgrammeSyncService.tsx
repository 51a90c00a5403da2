// Mounted by the shell: queues the deletion of workspace programmes removed
// here, and keeps workspace programmes in step with the account service
// while the window is signed in.

import { useEffect } from 'react';
import { accountStore } from '../stores/account';
import { useStore } from '../stores/createStore';
import { startProgrammeSync, watchProgrammeRemovals } from '../stores/programmes/sync';

export function ProgrammeSyncService() {
  const signedIn = useStore(accountStore, (state) => state.mode === 'authenticated');
  useEffect(() => {
    watchProgrammeRemovals();
  }, []);
  useEffect(() => (signedIn ? startProgrammeSync() : undefined), [signedIn]);
  return null;
}
