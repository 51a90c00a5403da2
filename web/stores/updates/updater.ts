// The updater as the page sees it: the check, and the install sequence that
// marks the coming restart first, downloads and installs with progress, and
// restarts; any failure removes the mark again.

import { invokeNative, isInsideHost } from '../../platform/native';
import { applyProgress, NO_PROGRESS, toOffer, type DownloadProgress, type ProgressEvent, type UpdateOffer } from './updateRules';
import { recordCheck } from './updateStatus';

const PROGRESS_POLL_MS = 200;

export interface UpdaterHost {
  inside(): boolean;
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  wait(ms: number): Promise<void>;
}

const realHost: UpdaterHost = {
  inside: isInsideHost,
  invoke: (name, args) => invokeNative(name, args),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

/** The offer of a newer version, or null; rejects when the feed cannot be read. */
export async function checkForUpdate(host: UpdaterHost = realHost): Promise<UpdateOffer | null> {
  try {
    const offer = toOffer(await host.invoke('check_for_update'));
    recordCheck(offer ? 'available' : 'latest', offer?.version ?? null);
    return offer;
  } catch (error) {
    recordCheck('failed', null);
    throw error;
  }
}

function isProgressEvent(value: unknown): value is ProgressEvent {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as { event?: unknown; data?: unknown };
  if (e.event === 'Finished') return true;
  return (e.event === 'Started' || e.event === 'Progress') && typeof e.data === 'object' && e.data !== null;
}

/**
 * Installs the offer and restarts. Resolves only if the restart was asked
 * for (the process then ends); rejects after removing the restart mark.
 */
export async function installUpdate(
  offer: UpdateOffer,
  onProgress: (progress: DownloadProgress) => void,
  host: UpdaterHost = realHost,
): Promise<void> {
  let progress = NO_PROGRESS;
  onProgress(progress);
  try {
    await host.invoke('prepare_for_update_restart');
    let done = false;
    let next = 0;
    const install = host.invoke('install_update', { version: offer.version }).finally(() => {
      done = true;
    });
    install.catch(() => {});
    const drain = async () => {
      const answer = await host.invoke<{ events?: unknown; next?: unknown }>('update_progress', { from: next });
      const events = Array.isArray(answer?.events) ? answer.events : [];
      for (const event of events) {
        if (!isProgressEvent(event)) continue;
        progress = applyProgress(progress, event);
      }
      if (typeof answer?.next === 'number') next = answer.next;
      onProgress(progress);
    };
    while (!done) {
      await host.wait(PROGRESS_POLL_MS);
      await drain().catch(() => {});
    }
    await install;
    await drain().catch(() => {});
    await host.invoke('restart_app');
  } catch (error) {
    await host.invoke('cancel_update_restart').catch(() => {});
    throw error;
  }
}
