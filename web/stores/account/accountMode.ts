// The app-wide account mode of this window: "guest" (local tools only) or
// "authenticated" (cloud features on), whether an account is remembered,
// and the sign-in dialog's open state. Every local tool works in both modes.

import { createStore, type Store } from '../createStore';
import { STORAGE_KEYS, WINDOW_EVENTS } from '../storage';
import { leaveCloud } from './leaveCloud';
import { reportProgrammeAccess } from './programmeAccessReport';
import { getValidSession, signOut } from './session';
import { isGuestFlagSet, readStoredSession, setGuestFlag, type AccountSession } from './sessionRecord';

export type AccountMode = 'guest' | 'authenticated';

export interface AccountState {
  mode: AccountMode;
  /** The stored session (read from storage; tokens never leave this module's callers). */
  session: AccountSession | null;
  /** True while the start-up check runs. */
  checking: boolean;
  /** The sign-in dialog is open. */
  dialogOpen: boolean;
}

const initial = (): AccountState => ({ mode: 'guest', session: readStoredSession(), checking: false, dialogOpen: false });

export const accountStore: Store<AccountState> = createStore<AccountState>({
  load: initial,
  start: (store) => {
    reportProgrammeAccess(store);
    if (typeof window === 'undefined') return;
    window.addEventListener(WINDOW_EVENTS.accountChanged, () => {
      const session = readStoredSession();
      if (!session) {
        leaveCloud();
        update(store, { mode: 'guest', session: null });
      } else {
        update(store, { session });
      }
    });
    // Another window signed in, refreshed or signed out.
    window.addEventListener('storage', (event) => {
      if (event.key !== STORAGE_KEYS.accountSession && event.key !== null) return;
      const session = readStoredSession();
      if (!session && store.getSnapshot().mode === 'authenticated') {
        leaveCloud();
        update(store, { mode: 'guest', session: null });
      } else {
        update(store, { session });
      }
    });
    void checkAtStart(store);
  },
});

function update(store: Store<AccountState>, patch: Partial<AccountState>): void {
  store.set({ ...store.getSnapshot(), ...patch });
}

async function checkAtStart(store: Store<AccountState>): Promise<void> {
  if (isGuestFlagSet()) return;
  if (!readStoredSession()) return;
  update(store, { checking: true });
  try {
    const session = await getValidSession();
    // The user may have chosen a mode while the check ran.
    if (isGuestFlagSet()) return update(store, { checking: false, session: readStoredSession() });
    update(store, { checking: false, session, mode: session ? 'authenticated' : 'guest' });
  } catch {
    // Service unreachable: a remembered session keeps the window signed in.
    const stored = readStoredSession();
    update(store, { checking: false, session: stored, mode: stored && !isGuestFlagSet() ? 'authenticated' : 'guest' });
  }
}

/** "Continue without an account" and "Use local tools only": cloud off, the account stays remembered. */
export function continueWithoutAccount(): void {
  leaveCloud();
  setGuestFlag(true);
  update(accountStore, { mode: 'guest', session: readStoredSession() });
}

/** Before the dialog talks to the service: nothing cloud runs until the new session is in. */
export function prepareForSignIn(): void {
  continueWithoutAccount();
}

/** A sign-in or sign-up succeeded. */
export function enterAccount(session: AccountSession): void {
  setGuestFlag(false);
  update(accountStore, { mode: 'authenticated', session, dialogOpen: false });
}

/** Sign out: cloud off, guest mode, and the stored session removed. */
export function signOutToGuest(): void {
  leaveCloud();
  setGuestFlag(true);
  signOut();
  update(accountStore, { mode: 'guest', session: null });
}

export function openSignInDialog(): void {
  update(accountStore, { dialogOpen: true });
}

export function closeSignInDialog(): void {
  update(accountStore, { dialogOpen: false });
}

/** Reads the stored session into the store again (after a switch or rename). */
export function reloadAccountSession(): void {
  update(accountStore, { session: readStoredSession() });
}
