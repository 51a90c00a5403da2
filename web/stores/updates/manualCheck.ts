// The manual update check ("Check for updates" in the sidebar and in
// Settings): one state for the window, so both buttons show the same check
// and neither starts a second one while a check or an install runs.

import { APP_VERSION } from '../../app/version';
import { isInsideHost } from '../../platform/native';
import { createStore } from '../createStore';
import { NO_PROGRESS, UPDATE_TEXTS, type DownloadProgress, type UpdateOffer } from './updateRules';
import { checkForUpdate, installUpdate } from './updater';

export interface ManualCheckState {
  checking: boolean;
  installing: boolean;
  /** The result line; empty before the first check and while checking. */
  result: string;
  offer: UpdateOffer | null;
  dialogOpen: boolean;
  progress: DownloadProgress;
  error: string;
}

const INITIAL: ManualCheckState = { checking: false, installing: false, result: '', offer: null, dialogOpen: false, progress: NO_PROGRESS, error: '' };

export const manualCheckStore = createStore<ManualCheckState>({ load: () => INITIAL });

const update = (changes: Partial<ManualCheckState>) => manualCheckStore.set({ ...manualCheckStore.getSnapshot(), ...changes });

export interface ManualCheckDeps {
  inside: () => boolean;
  check: () => Promise<UpdateOffer | null>;
  install: (offer: UpdateOffer, onProgress: (p: DownloadProgress) => void) => Promise<void>;
  appVersion: string;
}

const realDeps: ManualCheckDeps = { inside: isInsideHost, check: () => checkForUpdate(), install: (offer, onProgress) => installUpdate(offer, onProgress), appVersion: APP_VERSION };

export async function startManualCheck(deps: ManualCheckDeps = realDeps): Promise<void> {
  const state = manualCheckStore.getSnapshot();
  if (state.checking || state.installing) return;
  update({ checking: true, result: '', offer: null, error: '', dialogOpen: false });
  let result: string;
  let offer: UpdateOffer | null = null;
  if (!deps.inside()) {
    result = UPDATE_TEXTS.browserOnly;
  } else {
    try {
      offer = await deps.check();
      result = offer ? UPDATE_TEXTS.ready(offer.version) : UPDATE_TEXTS.latest(deps.appVersion);
    } catch {
      result = UPDATE_TEXTS.checkFailed;
    }
  }
  update({ checking: false, result, offer, dialogOpen: true });
}

export function closeManualCheck(): void {
  if (manualCheckStore.getSnapshot().installing) return;
  update({ dialogOpen: false });
}

/** "Install and restart": does nothing without an offer, while busy or while timing blocks it. */
export async function installFromManualCheck(installBlocked: boolean, deps: ManualCheckDeps = realDeps): Promise<void> {
  const state = manualCheckStore.getSnapshot();
  if (!state.offer || state.installing || state.checking || installBlocked) return;
  update({ installing: true, error: '', progress: NO_PROGRESS });
  try {
    await deps.install(state.offer, (progress) => update({ progress }));
  } catch {
    update({ installing: false, error: UPDATE_TEXTS.manualFailed });
  }
}

export function resetManualCheckForTests(): void {
  manualCheckStore.set(INITIAL);
}
