// The rules of software updates that do not touch the host: when timing
// holds an offer back or refuses an install, and how download progress
// becomes a percentage.

import type { TimerPhase } from '../timerRules';

export interface UpdateOffer {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
  rawJson: string;
}

export type ProgressEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface DownloadProgress {
  total: number | null;
  received: number;
  /** 0–100, or null while the total is unknown. */
  percent: number | null;
}

export const NO_PROGRESS: DownloadProgress = { total: null, received: 0, percent: null };

/** The progress after one event. */
export function applyProgress(progress: DownloadProgress, event: ProgressEvent): DownloadProgress {
  switch (event.event) {
    case 'Started': {
      const length = event.data.contentLength;
      const total = typeof length === 'number' && Number.isFinite(length) && length > 0 ? length : null;
      return { total, received: 0, percent: total === null ? null : 0 };
    }
    case 'Progress': {
      const received = progress.received + Math.max(0, event.data.chunkLength || 0);
      const percent = progress.total === null ? null : Math.min(100, Math.round((received / progress.total) * 100));
      return { ...progress, received, percent };
    }
    case 'Finished':
      return { ...progress, percent: 100 };
  }
}

/** "Downloading update…" until a percentage is known, then "Installing update… N%". */
export function progressText(progress: DownloadProgress): string {
  return progress.percent === null ? 'Downloading update…' : `Installing update… ${progress.percent}%`;
}

/** The automatic prompt waits while the main timer runs or is in overtime, or a live programme runs. */
export function blocksPrompt(phase: TimerPhase, liveSession: boolean): boolean {
  return liveSession || phase === 'running' || phase === 'overtime';
}

/** Installing waits while the main timer is anything but idle, or a live programme runs. */
export function blocksInstall(phase: TimerPhase, liveSession: boolean): boolean {
  return liveSession || phase !== 'idle';
}

export const UPDATE_TEXTS = {
  available: (version: string) => `Tavrelin ${version} is available`,
  ready: (version: string) => `Tavrelin ${version} is ready to install.`,
  latest: (version: string) => `Tavrelin ${version} is the latest version.`,
  checkFailed: "Couldn't check for updates. Check your internet connection and try again.",
  browserOnly: 'Update checks are available in the desktop app.',
  promptBody: 'Update now to get the latest fixes and improvements. Tavrelin will reopen when the installation is complete.',
  promptFailed: 'The update could not be installed. Check your internet connection and try again.',
  manualFailed: "Couldn't install the update. Check your internet connection and try again.",
  finishFirst: 'Finish the active timer or programme before installing this update.',
} as const;

/** A received offer, or null when it is not one. */
export function toOffer(value: unknown): UpdateOffer | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.version !== 'string' || v.version === '' || typeof v.currentVersion !== 'string') return null;
  return {
    version: v.version,
    currentVersion: v.currentVersion,
    date: typeof v.date === 'string' ? v.date : null,
    body: typeof v.body === 'string' && v.body.trim() !== '' ? v.body : null,
    rawJson: typeof v.rawJson === 'string' ? v.rawJson : '',
  };
}
