// The backup file: the raw stored values of a fixed set of keys, carried as
// text exactly as stored. Building and reading are pure; the storage is
// passed in.

/** The fixed keys of a backup, in file order. */
export const BACKUP_KEYS = [
  'tavrelin.activity.v1',
  'tavrelin.outputs.v1',
  'tavrelin.programmes.v1',
  'tavrelin.reports.v1',
  'tavrelin.quiz.v1',
  'tavrelin.settings.v1',
  'tavrelin.templates.seeded.v1',
  'tavrelin.templates.v1',
  'tavrelin.theme.v1',
  'tavrelin.timer-rooms.v1',
] as const;

/** Keys whose restored values must be JSON text; the theme and the seeding marker are plain text. */
const PLAIN_TEXT_KEYS: ReadonlySet<string> = new Set(['tavrelin.theme.v1', 'tavrelin.templates.seeded.v1']);

/**
 * Quiz state and history are kept per account ("tavrelin.quiz.<scope>.v2",
 * "tavrelin.quiz-history.<scope>.v1"); every account's quiz keys on this
 * device travel with the fixed set, so a backup really carries the quiz data.
 */
const QUIZ_SCOPED_KEY = /^tavrelin\.(?:quiz\.[a-z0-9-]{1,32}\.v2|quiz-history\.[a-z0-9-]{1,32}\.v1)$/;

export const MAX_BACKUP_BYTES = 8_000_000;
export const BACKUP_FILE_NAME = 'Tavrelin-backup.json';

export const isQuizScopedKey = (key: string): boolean => QUIZ_SCOPED_KEY.test(key);
const isBackupKey = (key: string): boolean => (BACKUP_KEYS as readonly string[]).includes(key) || isQuizScopedKey(key);

/** The keys of a backup found among the stored keys: the fixed set, then every quiz key, sorted. */
export function backupKeysAmong(storedKeys: readonly string[]): string[] {
  const quizKeys = storedKeys.filter(isQuizScopedKey).sort();
  return [...BACKUP_KEYS, ...quizKeys.filter((key, index) => quizKeys.indexOf(key) === index)];
}

export interface BackupRecord {
  product: 'Tavrelin';
  schemaVersion: 1;
  appVersion: string;
  exportedAt: string;
  data: Record<string, string>;
}

export interface BackupSource {
  read(key: string): string | null;
  keys(): string[];
}

/** The backup file's text: two-space indentation, members in a fixed order. */
export function buildBackupText(source: BackupSource, appVersion: string, now: Date): string {
  const data: Record<string, string> = {};
  for (const key of backupKeysAmong(source.keys())) {
    const value = source.read(key);
    if (value !== null) data[key] = value;
  }
  return JSON.stringify({ product: 'Tavrelin', schemaVersion: 1, appVersion, exportedAt: now.toISOString(), data }, null, 2);
}

export const READ_TEXTS = {
  tooLarge: "This backup is larger than Tavrelin's 8 MB safety limit.",
  notJson: 'This is not a valid Tavrelin backup file.',
  notObject: 'This is not a Tavrelin backup file.',
  unsupportedFormat: 'This backup format is not supported by this version of Tavrelin.',
  unsupportedData: 'This backup contains unsupported data and was not imported.',
  damagedData: 'This backup contains damaged data and was not imported.',
  missingVersion: 'This backup is missing required version information.',
} as const;

export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function parsesAsJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** Checks a backup file; throws an Error with the sentence of the first failing check. */
export function readBackupText(text: string): BackupRecord {
  if (utf8Length(text) > MAX_BACKUP_BYTES) throw new Error(READ_TEXTS.tooLarge);
  let file: unknown;
  try {
    file = JSON.parse(text);
  } catch {
    throw new Error(READ_TEXTS.notJson);
  }
  if (!isPlainObject(file)) throw new Error(READ_TEXTS.notObject);
  if ((file.product !== 'Tavrelin' && file.product !== 'Morvanta') || file.schemaVersion !== 1 || !isPlainObject(file.data)) {
    throw new Error(READ_TEXTS.unsupportedFormat);
  }
  const data: Record<string, string> = {};
  for (const [key, value] of Object.entries(file.data)) {
    const mapped = key.startsWith('morvanta.') ? `tavrelin.${key.slice('morvanta.'.length)}` : key;
    if (!isBackupKey(mapped) || typeof value !== 'string') throw new Error(READ_TEXTS.unsupportedData);
    data[mapped] = value;
    if (!PLAIN_TEXT_KEYS.has(mapped) && !parsesAsJson(value)) throw new Error(READ_TEXTS.damagedData);
  }
  if (typeof file.appVersion !== 'string' || typeof file.exportedAt !== 'string') throw new Error(READ_TEXTS.missingVersion);
  return { ...file, product: 'Tavrelin', schemaVersion: 1, appVersion: file.appVersion, exportedAt: file.exportedAt, data };
}
