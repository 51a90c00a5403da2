import { useSyncExternalStore } from 'react';
import { getProgrammeAccess, subscribeProgrammeAccess, type ProgrammeAccess } from '../../stores/programmes/programmeAccess';

/** The account's rights over programmes, re-rendering when they change. */
export function useProgrammeAccess(): ProgrammeAccess {
  return useSyncExternalStore(subscribeProgrammeAccess, getProgrammeAccess, getProgrammeAccess);
}
