// Tells the programme rules who this window acts for: signed in or guest,
// and the stored session's organisation and role.

import { setProgrammeAccess, type ProgrammeAccess } from '../programmes/programmeAccess';
import type { AccountState } from './accountMode';

/**
 * While a remembered account is being checked at start, it counts as signed
 * in: a window reloaded mid-show keeps its workspace programmes in view
 * instead of hiding them until the service answers.
 */
export function programmeAccessOf(state: Pick<AccountState, 'mode' | 'session' | 'checking'>): ProgrammeAccess {
  const signedIn = state.mode === 'authenticated' || (state.checking && state.session !== null);
  return {
    signedIn,
    guest: !signedIn,
    organisationId: state.session?.organisationId ?? null,
    role: state.session?.role ?? null,
  };
}

/** Reports the state now and after every change of the account store. */
export function reportProgrammeAccess(store: { getSnapshot(): AccountState; subscribe(listener: () => void): () => void }): void {
  let last = '';
  const report = () => {
    const access = programmeAccessOf(store.getSnapshot());
    const key = JSON.stringify(access);
    if (key === last) return;
    last = key;
    setProgrammeAccess(access);
  };
  store.subscribe(report);
  report();
}
