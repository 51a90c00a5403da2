import { describe, expect, it } from 'vitest';
import { defaultSettings, normaliseSettings, readSettingsState, settingsStateWins, type Settings } from './settingsModel';

const defaults: Settings = { ...defaultSettings(), systemTimeZone: 'Europe/London', timeFormat: '24h' };
const load = (stored: Record<string, unknown>) => normaliseSettings(stored, defaults);
const jpeg = 'data:image/jpeg;base64,' + 'A'.repeat(100);

describe('settings load rules', () => {
  it('gives the defaults for nothing stored', () => {
    expect(load({})).toEqual(defaults);
    expect(normaliseSettings('not an object', defaults)).toEqual(defaults);
  });

  it.each<[string, unknown, unknown]>([
    ['organisationName', '  Grace Church  ', 'Grace Church'],
    ['organisationName', 'x'.repeat(90), 'x'.repeat(80)],
    ['organisationName', 42, ''],
    ['organisationLogoDataUrl', jpeg, jpeg],
    ['organisationLogoDataUrl', 'data:image/png;base64,AAAA', null],
    ['organisationLogoDataUrl', 'data:image/jpeg;base64,' + 'A'.repeat(950_000), null],
    ['reportAccentColor', '#AbCdEf', '#AbCdEf'],
    ['reportAccentColor', 'red', '#087a38'],
    ['reportAccentColor', '#12345', '#087a38'],
    ['timeFormat', '12h', '12h'],
    ['timeFormat', 'am/pm', '24h'],
    ['defaultQuickTimerSeconds', 600, 600],
    ['defaultQuickTimerSeconds', 'ten', 1200],
    ['warningMode', 'custom', 'custom'],
    ['warningMode', 'manual', 'automatic'],
    ['customAmberAt', 120.4, 120],
    ['customBlinkAt', -5, 180],
    ['warningPulse', false, false],
    ['warningPulse', 'no', true],
    ['messagePresets', ['  HURRY ', '', '   ', 7, 'END'], ['HURRY', 'END']],
    ['messagePresets', [], []],
    ['messagePresets', 'WRAP UP', ['WRAP UP', '5 MINUTES', '2 MINUTES', 'PLEASE FINISH']],
    ['tickerSpeed', 'fast', 'fast'],
    ['tickerSpeed', 'warp', 'normal'],
    ['messageSize', 'huge', 'medium'],
    ['tickerPosition', 'top', 'top'],
    ['proPresenterEnabled', true, true],
    ['proPresenterHost', '   ', '127.0.0.1'],
    ['proPresenterHost', ' 192.168.0.20 ', '192.168.0.20'],
    ['proPresenterHost', 'h'.repeat(300), 'h'.repeat(253)],
    ['proPresenterPort', 70000, 50001],
    ['proPresenterPort', 0, 50001],
    ['proPresenterPort', 1025.5, 50001],
    ['proPresenterPort', 65535, 65535],
    ['proPresenterLaunchMacroId', 'm'.repeat(250), 'm'.repeat(200)],
    ['proPresenterEndMacroId', null, ''],
  ])('%s stored as %j loads as %j', (field, stored, expected) => {
    expect(load({ [field]: stored })[field as keyof Settings]).toEqual(expected);
  });

  it('lays stored colours over the defaults and always recomputes the time zone', () => {
    const loaded = load({ colours: { amber: '#ffaa00', red: 5 }, systemTimeZone: 'Asia/Tokyo' });
    expect(loaded.colours).toEqual({ green: '#22c55e', amber: '#ffaa00', red: '#ef4444' });
    expect(loaded.systemTimeZone).toBe('Europe/London');
  });

  it('carries unknown fields along', () => {
    expect((load({ futureOption: { a: 1 } }) as unknown as Record<string, unknown>).futureOption).toEqual({ a: 1 });
  });
});

describe('settings state receipt', () => {
  it.each([
    [null],
    [{ settings: {} }],
    [{ revision: '3', settings: {} }],
    [{ revision: 3 }],
    [{ revision: 3, settings: [] }],
  ])('ignores %j', (raw) => {
    expect(readSettingsState(raw, defaults)).toBeNull();
  });

  it('reads a stored state and treats a missing time as 0', () => {
    expect(readSettingsState({ revision: 4, settings: { warningPulse: false } }, defaults)).toEqual({
      revision: 4,
      updatedAt: 0,
      settings: { ...defaults, warningPulse: false },
    });
  });

  it.each([
    [{ revision: 2, updatedAt: 100 }, { revision: 1, updatedAt: 500 }, true],
    [{ revision: 1, updatedAt: 600 }, { revision: 1, updatedAt: 500 }, true],
    [{ revision: 1, updatedAt: 500 }, { revision: 1, updatedAt: 500 }, false],
    [{ revision: 0, updatedAt: 0 }, { revision: 3, updatedAt: 500 }, false],
    // A lower revision changed later must lose, or two windows would swap states and never agree.
    [{ revision: 1, updatedAt: 900 }, { revision: 2, updatedAt: 500 }, false],
  ])('incoming %j over current %j wins: %s', (incoming, current, wins) => {
    expect(settingsStateWins({ ...incoming, settings: defaults }, { ...current, settings: defaults })).toBe(wins);
  });

  it('settles two different states of the same version the same way in both windows', () => {
    const a = { revision: 3, updatedAt: 500, settings: { ...defaults, warningPulse: false } };
    const b = { revision: 3, updatedAt: 500, settings: { ...defaults, tickerSpeed: 'fast' as const } };
    expect(settingsStateWins(a, b)).not.toBe(settingsStateWins(b, a));
  });
});
