import { describe, expect, it } from 'vitest';
import { BACKUP_KEYS, buildBackupText, readBackupText, READ_TEXTS, type BackupRecord } from './backupFile';
import { RESTORE_FAILED, writeBackup, type RestoreTarget } from './restoreBackup';

const file = (data: unknown, head: Record<string, unknown> = { product: 'Tavrelin', schemaVersion: 1 }) =>
  JSON.stringify({ ...head, appVersion: '1.0.0', exportedAt: '2026-12-15T10:00:00.000Z', data });

class MemoryStorage implements RestoreTarget {
  values = new Map<string, string>();
  failOnSet: string | null = null;
  constructor(entries: Record<string, string> = {}) {
    for (const [k, v] of Object.entries(entries)) this.values.set(k, v);
  }
  getItem = (key: string) => this.values.get(key) ?? null;
  setItem = (key: string, value: string) => {
    if (key === this.failOnSet) throw new DOMException('full', 'QuotaExceededError');
    this.values.set(key, value);
  };
  removeItem = (key: string) => void this.values.delete(key);
  keys = () => [...this.values.keys()];
}

describe('building a backup', () => {
  it('carries stored values as text, in the fixed order, with every account quiz key', () => {
    const stored = new MemoryStorage({
      'tavrelin.theme.v1': 'dark',
      'tavrelin.programmes.v1': '[{"id":"prg-1"}]',
      'tavrelin.timer.v1': '{"live":true}',
      'tavrelin.account.session.v1': '{"token":"secret"}',
      'tavrelin.quiz-history.7aigaz.v1': '[]',
      'tavrelin.quiz.signed-out.v2': '{"title":"Q"}',
    });
    const text = buildBackupText({ read: stored.getItem, keys: stored.keys }, '2.1.0', new Date(Date.UTC(2026, 11, 15, 9, 30)));
    expect(text.startsWith('{\n  "product": "Tavrelin",\n  "schemaVersion": 1,\n  "appVersion": "2.1.0",\n  "exportedAt": "2026-12-15T09:30:00.000Z",\n  "data": {')).toBe(true);
    const parsed = JSON.parse(text) as BackupRecord;
    expect(Object.keys(parsed.data)).toEqual([
      'tavrelin.programmes.v1',
      'tavrelin.theme.v1',
      'tavrelin.quiz-history.7aigaz.v1',
      'tavrelin.quiz.signed-out.v2',
    ]);
    expect(parsed.data['tavrelin.programmes.v1']).toBe('[{"id":"prg-1"}]');
    expect(text).not.toContain('secret');
  });
});

describe('reading a backup', () => {
  const cases: Array<[string, string, string]> = [
    ['8,000,001 bytes, before parsing', '{' + ' '.repeat(8_000_000), READ_TEXTS.tooLarge],
    ['multi-byte text counted in UTF-8', file({ 'tavrelin.theme.v1': 'é'.repeat(4_000_000) }), READ_TEXTS.tooLarge],
    ['not JSON', '{"product":', READ_TEXTS.notJson],
    ['null', 'null', READ_TEXTS.notObject],
    ['an array', '[]', READ_TEXTS.notObject],
    ['schema as a string', file({}, { product: 'Tavrelin', schemaVersion: '1' }), READ_TEXTS.unsupportedFormat],
    ['other product', file({}, { product: 'Other', schemaVersion: 1 }), READ_TEXTS.unsupportedFormat],
    ['data an array', file([]), READ_TEXTS.unsupportedFormat],
    ['a member that is an object', file({ 'tavrelin.settings.v1': { theme: 'dark' } }), READ_TEXTS.unsupportedData],
    ['a key outside the set', file({ 'tavrelin.livesession.v1': '{}' }), READ_TEXTS.unsupportedData],
    ['settings that are not JSON', file({ 'tavrelin.settings.v1': 'dark' }), READ_TEXTS.damagedData],
    ['quiz history that is not JSON', file({ 'tavrelin.quiz-history.signed-out.v1': '[' }), READ_TEXTS.damagedData],
    ['no version', JSON.stringify({ product: 'Tavrelin', schemaVersion: 1, exportedAt: 'x', data: {} }), READ_TEXTS.missingVersion],
  ];
  it.each(cases)('refuses %s', (_name, text, sentence) => {
    expect(() => readBackupText(text)).toThrow(new Error(sentence));
  });

  it('maps legacy keys and product, keeps plain-text theme, later members win', () => {
    const record = readBackupText(
      file(
        { 'morvanta.programmes.v1': '[1]', 'tavrelin.programmes.v1': '[2]', 'tavrelin.theme.v1': 'dark', 'tavrelin.templates.seeded.v1': 'yes' },
        { product: 'Morvanta', schemaVersion: 1 },
      ),
    );
    expect(record.product).toBe('Tavrelin');
    expect(record.data).toEqual({ 'tavrelin.programmes.v1': '[2]', 'tavrelin.theme.v1': 'dark', 'tavrelin.templates.seeded.v1': 'yes' });
  });
});

describe('restoring a backup', () => {
  const backup = (data: Record<string, string>): BackupRecord => ({ product: 'Tavrelin', schemaVersion: 1, appVersion: '1', exportedAt: 'x', data });

  it('replaces the set, removes set keys the file lacks and leaves other keys alone', () => {
    const storage = new MemoryStorage({
      'tavrelin.programmes.v1': '[old]',
      'tavrelin.reports.v1': '[old]',
      'tavrelin.quiz.abc.v2': '{"old":1}',
      'tavrelin.timer.v1': '{"timer":1}',
    });
    writeBackup(storage, backup({ 'tavrelin.programmes.v1': '[new]', 'tavrelin.quiz.signed-out.v2': '{}' }));
    expect(Object.fromEntries(storage.values)).toEqual({
      'tavrelin.programmes.v1': '[new]',
      'tavrelin.quiz.signed-out.v2': '{}',
      'tavrelin.timer.v1': '{"timer":1}',
    });
  });

  it('a fresh installation backup empties all ten keys', () => {
    const storage = new MemoryStorage(Object.fromEntries(BACKUP_KEYS.map((key) => [key, '[]'])));
    writeBackup(storage, backup({}));
    expect(storage.values.size).toBe(0);
  });

  it('puts every earlier value back when a write fails midway', () => {
    const before = { 'tavrelin.activity.v1': '[a]', 'tavrelin.programmes.v1': '[p]', 'tavrelin.theme.v1': 'light' };
    const storage = new MemoryStorage(before);
    storage.failOnSet = 'tavrelin.settings.v1';
    expect(() =>
      writeBackup(storage, backup({ 'tavrelin.outputs.v1': '{}', 'tavrelin.programmes.v1': '[new]', 'tavrelin.settings.v1': '{}' })),
    ).toThrow(RESTORE_FAILED);
    expect(Object.fromEntries(storage.values)).toEqual(before);
  });
});
