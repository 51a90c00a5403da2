// Who may run a programme live. Programmes kept on this device may always be
// launched; a workspace programme only by a signed-in member of its
// organisation whose role is not "viewer". The account layer reports the
// account through programmeAccess.ts.

import { getProgrammeAccess, type ProgrammeAccess } from '../programmes/programmeAccess';

export function mayLaunchProgramme(programme: { syncOrganisationId?: string }, access: ProgrammeAccess = getProgrammeAccess()): boolean {
  if (!programme.syncOrganisationId) return true;
  return !access.guest && access.organisationId === programme.syncOrganisationId && access.role !== null && access.role !== 'viewer';
}
