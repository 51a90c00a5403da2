// Who may see and change a programme. Programmes kept only on this device
// are always visible and editable; workspace programmes (those with a
// `syncOrganisationId`) depend on the account, which the account store
// reports through `setProgrammeAccess`. Until it does, the window counts as
// signed out.

export type OrganisationRole = 'owner' | 'admin' | 'planner' | 'operator' | 'viewer';

export interface ProgrammeAccess {
  /** The app is in signed-in mode (not signed out, not guest). */
  signedIn: boolean;
  /** This window chose to work without the account. */
  guest: boolean;
  /** The stored account session's (active) organisation. */
  organisationId: string | null;
  role: OrganisationRole | null;
}

export const LOCAL_ACCESS: ProgrammeAccess = { signedIn: false, guest: false, organisationId: null, role: null };

const EDITOR_ROLES: readonly OrganisationRole[] = ['owner', 'admin', 'planner'];

let current: ProgrammeAccess = LOCAL_ACCESS;
const listeners = new Set<() => void>();

export function getProgrammeAccess(): ProgrammeAccess {
  return current;
}

/** Called by the account layer whenever the sign-in mode or session changes. */
export function setProgrammeAccess(access: ProgrammeAccess): void {
  current = access;
  for (const listener of [...listeners]) listener();
}

export function subscribeProgrammeAccess(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Owners, admins and planners change workspace programmes; operators and viewers only read them. */
export function isEditorRole(role: OrganisationRole | null): boolean {
  return role !== null && EDITOR_ROLES.includes(role);
}

export function canEditSchedules(access: ProgrammeAccess): boolean {
  return isEditorRole(access.role);
}

export function isProgrammeVisible(programme: { syncOrganisationId?: string }, access: ProgrammeAccess = current): boolean {
  if (!programme.syncOrganisationId) return true;
  return access.signedIn && !access.guest && access.organisationId === programme.syncOrganisationId;
}

export function isProgrammeEditable(programme: { syncOrganisationId?: string }, access: ProgrammeAccess = current): boolean {
  if (!programme.syncOrganisationId) return true;
  return !access.guest && access.organisationId === programme.syncOrganisationId && canEditSchedules(access);
}

/** New programmes go to the workspace only for a signed-in owner, admin or planner of an organisation. */
export function workspaceForNewProgrammes(access: ProgrammeAccess = current): string | null {
  return access.signedIn && !access.guest && access.organisationId && canEditSchedules(access) ? access.organisationId : null;
}
