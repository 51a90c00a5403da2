// What the displays read of the live programme: the stored live session,
// refreshed when another window changes it. Read-only; the live console
// owns the session.

import { useSyncExternalStore } from 'react';
import { LIVE_SESSION_CHANGED_EVENT } from '../stores/live/liveModel';
import { readRaw, STORAGE_KEYS } from '../stores/storage';
import { programmeViewOf, type LiveSessionLike, type ProgrammeView } from './stageScene';

let cached: { raw: string | null; view: ProgrammeView } | null = null;

function readView(): ProgrammeView {
  const raw = readRaw(STORAGE_KEYS.liveSession);
  if (cached && cached.raw === raw) return cached.view;
  let session: unknown = null;
  try {
    session = raw === null ? null : JSON.parse(raw);
  } catch {
    session = null;
  }
  const view = programmeViewOf(session && typeof session === 'object' ? (session as LiveSessionLike) : null);
  cached = { raw, view };
  return view;
}

function subscribe(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === STORAGE_KEYS.liveSession) listener();
  };
  window.addEventListener('storage', onStorage);
  window.addEventListener(LIVE_SESSION_CHANGED_EVENT, listener);
  return () => {
    window.removeEventListener('storage', onStorage);
    window.removeEventListener(LIVE_SESSION_CHANGED_EVENT, listener);
  };
}

export function useLiveProgramme(): ProgrammeView {
  return useSyncExternalStore(subscribe, readView, readView);
}
