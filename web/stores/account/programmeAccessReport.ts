// Tells the programme rules who this window acts for: signed in or guest,
// and the stored session's organisation and role.

import { setProgrammeAccess, type ProgrammeAccess } from '../programmes/programmeAccess';
import type { AccountState } from './accountMode';

export function programmeAccessOf(state: Pick<AccountState, 'mode' | 'session'>): ProgrammeAccess {
  return {
    signedIn: state.mode === 'authenticated',
    guest: state.mode === 'guest',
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
