// The app-wide preferences record, its defaults and its load rules. Pure
// functions: the settings store and the sync channel receipt both go
// through `normaliseSettings`.

import { isRecord } from '../formats/records';
import { winsOver } from './syncRules';

export type TimeFormat = '24h' | '12h';
export type WarningMode = 'automatic' | 'custom';
export type TickerSpeed = 'slow' | 'normal' | 'fast';
export type MessageSize = 'small' | 'medium' | 'large';
export type TickerPosition = 'top' | 'bottom';

export interface WarningColours {
  green: string;
  amber: string;
  red: string;
}

export interface Settings {
  systemTimeZone: string;
  organisationName: string;
  organisationLogoDataUrl: string | null;
  reportAccentColor: string;
  timeFormat: TimeFormat;
  defaultQuickTimerSeconds: number;
  warningMode: WarningMode;
  customAmberAt: number;
  customBlinkAt: number;
  colours: WarningColours;
  warningPulse: boolean;
  messagePresets: string[];
  tickerSpeed: TickerSpeed;
  messageSize: MessageSize;
  tickerPosition: TickerPosition;
  proPresenterEnabled: boolean;
  proPresenterHost: string;
  proPresenterPort: number;
  proPresenterLaunchMacroId: string;
  proPresenterEndMacroId: string;
}

export interface SettingsState {
  revision: number;
  updatedAt: number;
  settings: Settings;
  /** False until the store has loaded in this window; not meaningful in stored copies. */
  ready: boolean;
}

export const DEFAULT_COLOURS: Readonly<WarningColours> = Object.freeze({ green: '#22c55e', amber: '#f59e0b', red: '#ef4444' });
export const DEFAULT_MESSAGE_PRESETS: readonly string[] = Object.freeze(['WRAP UP', '5 MINUTES', '2 MINUTES', 'PLEASE FINISH']);
export const DEFAULT_REPORT_ACCENT = '#087a38';
export const DEFAULT_PROPRESENTER_HOST = '127.0.0.1';
export const DEFAULT_PROPRESENTER_PORT = 50001;
export const LOGO_DATA_URL_PREFIX = 'data:image/jpeg;base64,';
export const LOGO_DATA_URL_MAX = 950_000;
export const ORGANISATION_NAME_MAX = 80;

/** The computer's IANA time zone, "UTC" when it cannot be told. */
export function detectTimeZone(): string {
  try {
    const zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
    return typeof zone === 'string' && zone.trim() !== '' ? zone : 'UTC';
  } catch {
    return 'UTC';
  }
}

/**
 * The hour style of the default locale: the formatter's explicit hour cycle
 * when it names one, otherwise whether 13:00 comes out with am/pm.
 */
export function detectTimeFormat(): TimeFormat {
  try {
    const options = new Intl.DateTimeFormat(undefined, { hour: 'numeric' }).resolvedOptions();
    if (options.hourCycle === 'h11' || options.hourCycle === 'h12') return '12h';
    if (options.hourCycle === 'h23' || options.hourCycle === 'h24') return '24h';
    if (options.hour12 === true) return '12h';
    if (options.hour12 === false) return '24h';
    const sample = new Date(2024, 0, 15, 13, 0, 0).toLocaleTimeString();
    return /am|pm/i.test(sample) ? '12h' : '24h';
  } catch {
    return '24h';
  }
}

export function defaultSettings(): Settings {
  return {
    systemTimeZone: detectTimeZone(),
    organisationName: '',
    organisationLogoDataUrl: null,
    reportAccentColor: DEFAULT_REPORT_ACCENT,
    timeFormat: detectTimeFormat(),
    defaultQuickTimerSeconds: 1200,
    warningMode: 'automatic',
    customAmberAt: 300,
    customBlinkAt: 180,
    colours: { ...DEFAULT_COLOURS },
    warningPulse: true,
    messagePresets: [...DEFAULT_MESSAGE_PRESETS],
    tickerSpeed: 'normal',
    messageSize: 'medium',
    tickerPosition: 'bottom',
    proPresenterEnabled: false,
    proPresenterHost: DEFAULT_PROPRESENTER_HOST,
    proPresenterPort: DEFAULT_PROPRESENTER_PORT,
    proPresenterLaunchMacroId: '',
    proPresenterEndMacroId: '',
  };
}

export function initialSettingsState(): SettingsState {
  return { revision: 0, updatedAt: 0, settings: defaultSettings(), ready: false };
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function seconds(value: unknown, fallback: number, min: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value >= min ? Math.round(value) : fallback;
}

const bool = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

export const isHexColour = (value: unknown): value is string => typeof value === 'string' && HEX_COLOUR.test(value);

function colours(value: unknown): WarningColours {
  const result = { ...DEFAULT_COLOURS };
  if (!isRecord(value)) return result;
  for (const key of ['green', 'amber', 'red'] as const) {
    const colour = value[key];
    if (typeof colour === 'string' && colour.trim() !== '') result[key] = colour.trim();
  }
  return result;
}

function presets(value: unknown): string[] {
  if (!Array.isArray(value)) return [...DEFAULT_MESSAGE_PRESETS];
  return value.filter((p): p is string => typeof p === 'string' && p.trim() !== '').map((p) => p.trim());
}

function macroId(value: unknown): string {
  return typeof value === 'string' ? Array.from(value).slice(0, 200).join('') : '';
}

function host(value: unknown): string {
  if (typeof value !== 'string' || value.trim() === '') return DEFAULT_PROPRESENTER_HOST;
  return Array.from(value.trim()).slice(0, 253).join('');
}

/** ProPresenter's API port: a whole number from 1 to 65535. */
export function isProPresenterPort(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 65535;
}

function port(value: unknown): number {
  return isProPresenterPort(value) ? value : DEFAULT_PROPRESENTER_PORT;
}

function logo(value: unknown): string | null {
  return typeof value === 'string' && value.startsWith(LOGO_DATA_URL_PREFIX) && value.length <= LOGO_DATA_URL_MAX ? value : null;
}

function organisationName(value: unknown): string {
  return typeof value === 'string' ? Array.from(value.trim()).slice(0, ORGANISATION_NAME_MAX).join('') : '';
}

/**
 * Builds a complete Settings record from whatever was stored or received.
 * Each field falls back to its default on its own; unknown fields are kept.
 */
export function normaliseSettings(raw: unknown, defaults: Settings = defaultSettings()): Settings {
  const r = isRecord(raw) ? raw : {};
  return {
    ...r,
    systemTimeZone: defaults.systemTimeZone,
    organisationName: organisationName(r.organisationName),
    organisationLogoDataUrl: logo(r.organisationLogoDataUrl),
    reportAccentColor: isHexColour(r.reportAccentColor) ? r.reportAccentColor : DEFAULT_REPORT_ACCENT,
    timeFormat: oneOf(r.timeFormat, ['24h', '12h'], defaults.timeFormat),
    defaultQuickTimerSeconds: seconds(r.defaultQuickTimerSeconds, defaults.defaultQuickTimerSeconds, 1),
    warningMode: oneOf(r.warningMode, ['automatic', 'custom'], 'automatic'),
    customAmberAt: seconds(r.customAmberAt, defaults.customAmberAt, 0),
    customBlinkAt: seconds(r.customBlinkAt, defaults.customBlinkAt, 0),
    colours: colours(r.colours),
    warningPulse: bool(r.warningPulse, true),
    messagePresets: presets(r.messagePresets),
    tickerSpeed: oneOf(r.tickerSpeed, ['slow', 'normal', 'fast'], 'normal'),
    messageSize: oneOf(r.messageSize, ['small', 'medium', 'large'], 'medium'),
    tickerPosition: oneOf(r.tickerPosition, ['top', 'bottom'], 'bottom'),
    proPresenterEnabled: bool(r.proPresenterEnabled, false),
    proPresenterHost: host(r.proPresenterHost),
    proPresenterPort: port(r.proPresenterPort),
    proPresenterLaunchMacroId: macroId(r.proPresenterLaunchMacroId),
    proPresenterEndMacroId: macroId(r.proPresenterEndMacroId),
  };
}

/**
 * A stored or received settings state, normalised, or null when it is not one
 * (no numeric revision or no settings object).
 */
export function readSettingsState(raw: unknown, defaults?: Settings): Omit<SettingsState, 'ready'> | null {
  if (!isRecord(raw)) return null;
  if (typeof raw.revision !== 'number' || !Number.isFinite(raw.revision) || !isRecord(raw.settings)) return null;
  const updatedAt = typeof raw.updatedAt === 'number' && Number.isFinite(raw.updatedAt) ? raw.updatedAt : 0;
  return { revision: raw.revision, updatedAt, settings: normaliseSettings(raw.settings, defaults) };
}

/**
 * Whether an incoming state replaces the current one: a higher revision, or
 * the same revision changed later; two states still equal after that are
 * settled by their content, so every window keeps the same one.
 */
export function settingsStateWins(incoming: Omit<SettingsState, 'ready'>, current: Omit<SettingsState, 'ready'>): boolean {
  return winsOver(incoming, current, 'revision-first', (state) => state.settings);
}

/** The change time of the next commit: now, but always after the previous one. */
export function nextUpdatedAt(previous: number, now: number): number {
  return Math.max(now, previous + 1);
}
