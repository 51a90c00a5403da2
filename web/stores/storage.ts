// Guarded access to the window's local storage. Every read and write is
// wrapped: a full or missing storage never breaks a screen, the state simply
// stays in memory.

export const STORAGE_KEYS = {
  programmes: 'tavrelin.programmes.v1',
  liveSession: 'tavrelin.livesession.v1',
  reports: 'tavrelin.reports.v1',
  timer: 'tavrelin.timer.v1',
  activity: 'tavrelin.activity.v1',
  templates: 'tavrelin.templates.v1',
  templatesSeeded: 'tavrelin.templates.seeded.v2',
  templatesLegacyStartersRemoved: 'tavrelin.templates.legacy-starters-removed.v2',
  settings: 'tavrelin.settings.v1',
  theme: 'tavrelin.theme.v1',
  outputs: 'tavrelin.outputs.v1',
  outputsLive: 'tavrelin.outputs.live.v1',
  timerRooms: 'tavrelin.timer-rooms.v1',
  accountSession: 'tavrelin.account.session.v1',
  programmeSyncDeletions: 'tavrelin.programmes.sync-deletions.v1',
  storageMigrated: 'tavrelin.storage-migrated.v1',
  appRun: 'tavrelin.desktop.app-run.v1',
  tour: 'tavrelin.tour.v1',
  sidebarCollapsed: 'tavrelin.sidebar.collapsed',
  dataCleared: 'tavrelin.data-cleared.v1',
} as const;

export const quizStateKey = (scope: string) => `tavrelin.quiz.${scope}.v2`;
export const quizHistoryKey = (scope: string) => `tavrelin.quiz-history.${scope}.v1`;

export const SESSION_KEYS = {
  guestSession: 'tavrelin.account.guest-session',
  activeCloudRoom: 'tavrelin-active-cloud-room',
  hostDeviceId: 'tavrelin-host-device-id',
  hostScreenDeviceId: 'tavrelin-host-screen-device-id',
  roomDisplayLinks: 'tavrelin.room-display-links.v1',
  controlRevision: 'tavrelin.control-revision.v1',
} as const;

export const WINDOW_EVENTS = {
  accountChanged: 'tavrelin:account-changed',
  programmeRemoved: 'tavrelin:programme-removed',
  restartTour: 'tavrelin:restart-tour',
  roomChanged: 'tavrelin-room-changed',
  roomStatus: 'tavrelin-room-status',
  roomDisplayEnd: 'tavrelin-room-display-end',
  mediaInboxDecision: 'tavrelin-media-inbox-decision',
} as const;

const CURRENT_PREFIX = 'tavrelin.';
const LEGACY_PREFIX = 'morvanta.';

interface GuardedStorage {
  /** The storage itself, or null where it is unavailable. */
  storage(): Storage | null;
  read(key: string): string | null;
  /** Stores a value; answers false when storage refused it (full, blocked). */
  write(key: string, value: string): boolean;
  remove(key: string): void;
}

/** Reads and writes one of the window's storages; every failure is swallowed. */
function guardedStorage(pick: (w: Window) => Storage): GuardedStorage {
  const store = (): Storage | null => {
    try {
      return typeof window !== 'undefined' ? pick(window) : null;
    } catch {
      return null;
    }
  };
  return {
    storage: store,
    read(key) {
      try {
        return store()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    write(key, value) {
      try {
        const target = store();
        if (!target) return false;
        target.setItem(key, value);
        return true;
      } catch {
        return false;
      }
    },
    remove(key) {
      try {
        store()?.removeItem(key);
      } catch {
        /* storage unavailable: nothing to remove */
      }
    },
  };
}

const local = guardedStorage((w) => w.localStorage);
const session = guardedStorage((w) => w.sessionStorage);
const localStore = (): Storage | null => local.storage();

export const readRaw = (key: string): string | null => local.read(key);

// Set once this window has cleared (or been told about) a data reset: from
// then on it writes nothing, so no state it still holds in memory can bring
// back a cleared key before the window reloads.
let writesSuspended = false;

export function suspendWrites(): void {
  writesSuspended = true;
}

/** Lets a test module write again after it cleared the data. */
export function resumeWritesForTests(): void {
  writesSuspended = false;
}

/** Stores a value; answers false when storage refused it (full, blocked). */
export function writeRaw(key: string, value: string): boolean {
  if (writesSuspended) return false;
  return local.write(key, value);
}

/**
 * How much this application may keep in local storage, in characters.
 * Chromium allows 10 MiB per origin counted as UTF-16 (5,242,880
 * characters); a margin stays free for the small writes that follow.
 */
export const STORAGE_LIMIT_CHARS = 5_000_000;
export const STORAGE_LIMIT_TEXT = '5 MB';
export const STORAGE_FULL_MESSAGE = `That file does not fit in Tavrelin's storage on this device (${STORAGE_LIMIT_TEXT} in all, shared by programmes, settings and every logo and background). Remove another logo or background, or choose a smaller file. The earlier one was kept.`;

/** Characters held by every stored key except the given ones (names and values). */
export function storageUsedExcept(keys: readonly string[]): number {
  const store = localStore();
  if (!store) return 0;
  let used = 0;
  try {
    for (let i = 0; i < store.length; i += 1) {
      const key = store.key(i);
      if (key === null || keys.includes(key)) continue;
      used += key.length + (store.getItem(key)?.length ?? 0);
    }
  } catch {
    return 0;
  }
  return used;
}

/**
 * Whether these keys, holding values of the given lengths in characters, fit
 * beside everything else stored. Checked before storing large media, because
 * a refused write would otherwise be lost without a word.
 */
export function fitsInStorage(next: Readonly<Record<string, number>>, limit: number = STORAGE_LIMIT_CHARS): boolean {
  const keys = Object.keys(next);
  const wanted = keys.reduce((sum, key) => sum + key.length + next[key], 0);
  return storageUsedExcept(keys) + wanted <= limit;
}

export const removeKey = (key: string): void => local.remove(key);

/** Parses a stored JSON value; null when missing or unparsable. */
export function readJson<T = unknown>(key: string): T | null {
  const raw = readRaw(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return null;
  }
}

export function writeJson(key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeRaw(key, text);
}

export interface ListStorage<T> {
  readAll(): T[];
  writeAll(list: readonly T[]): void;
  /** Called with the new raw value when another window changes the key. */
  subscribe(listener: (newValue: string | null) => void): () => void;
}

export function parseList(raw: string | null): unknown[] {
  if (raw === null) return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

export function createListStorage<T>(key: string): ListStorage<T> {
  return {
    readAll: () => parseList(readRaw(key)) as T[],
    writeAll: (list) => {
      writeJson(key, list);
    },
    subscribe: (listener) => {
      if (typeof window === 'undefined') return () => {};
      const handler = (event: StorageEvent) => {
        if (event.key === key) listener(event.newValue);
      };
      window.addEventListener('storage', handler);
      return () => window.removeEventListener('storage', handler);
    },
  };
}

function keysWithPrefixes(store: Storage, prefixes: readonly string[]): string[] {
  const keys: string[] = [];
  for (let i = 0; i < store.length; i += 1) {
    const key = store.key(i);
    if (key !== null && prefixes.some((p) => key.startsWith(p))) keys.push(key);
  }
  return keys;
}

/**
 * Copies values from installations that used the old key prefix. Runs once:
 * the marker is set only when every step succeeded, so a storage error means
 * it simply runs again at the next start.
 */
export function migrateLegacyKeys(): void {
  const store = local.storage();
  if (!store) return;
  try {
    if (store.getItem(STORAGE_KEYS.storageMigrated) === 'complete') return;
    const legacyKeys = keysWithPrefixes(store, [LEGACY_PREFIX]);
    for (const legacyKey of legacyKeys) {
      const target = CURRENT_PREFIX + legacyKey.slice(LEGACY_PREFIX.length);
      if (store.getItem(target) !== null) continue;
      const value = store.getItem(legacyKey);
      if (value !== null) store.setItem(target, value);
    }
    store.setItem(STORAGE_KEYS.storageMigrated, 'complete');
  } catch {
    /* try again at the next start */
  }
}

/** When local data was last cleared (epoch ms), or 0. Records dated earlier belong to the cleared data. */
export function dataClearedAt(): number {
  const value = Number(readRaw(STORAGE_KEYS.dataCleared));
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/**
 * Removes every key of this product (current and legacy), leaves the time of
 * the clear under its marker key, then reloads at "/". `announce` tells the
 * other open windows first, so none of them answers with, or writes back,
 * the state being removed. This window writes nothing more until it reloads.
 */
export function clearLocalData(
  navigate: (path: string) => void = (path) => window.location.assign(path),
  announce: (clearedAt: number) => void = () => {},
  now: number = Date.now(),
): void {
  const store = localStore();
  try {
    announce(now);
  } catch {
    /* the other windows still see the marker key change */
  }
  suspendWrites();
  if (store) {
    let keys: string[] = [];
    try {
      keys = keysWithPrefixes(store, [CURRENT_PREFIX, LEGACY_PREFIX]);
    } catch {
      keys = [];
    }
    for (const key of keys) removeKey(key);
    try {
      store.setItem(STORAGE_KEYS.dataCleared, String(now));
    } catch {
      /* storage unavailable: the announcement is all the other windows get */
    }
  }
  navigate('/');
}

// ---- session storage (this window only) ----

export const readSessionKey = (key: string): string | null => session.read(key);
export const writeSessionKey = (key: string, value: string): boolean => session.write(key, value);
export const removeSessionKey = (key: string): void => session.remove(key);
