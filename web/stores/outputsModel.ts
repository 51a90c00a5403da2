// The output model: what an output is, its layout settings, the four named
// presets, and the pure rules that load, repair, merge and change the list of
// outputs. The store (outputs.ts) only adds storage, the sync channel and
// subscribers around these functions.

import { isRecord } from '../formats/records';
import { compareContent, compareVersions } from './syncRules';

export type OutputFont = 'mono' | 'sans' | 'condensed' | 'serif';
export type OutputFontWeight = 400 | 600 | 800;
export type TimerSize = 'small' | 'medium' | 'large' | 'xlarge';
export type TimerPosition =
  | 'top-left'
  | 'top-centre'
  | 'top-right'
  | 'centre-left'
  | 'centre'
  | 'centre-right'
  | 'bottom-left'
  | 'bottom-centre'
  | 'bottom-right';
export type Appearance = 'dark' | 'light' | 'custom';
export type TickerPosition = 'top' | 'bottom';
export type TickerSpeed = 'slow' | 'normal' | 'fast';
export type TextSize = 'small' | 'medium' | 'large';
export type BackgroundMediaType = 'image' | 'video';
export type PresetKey = 'standard' | 'large-stage' | 'confidence' | 'audience';
export type OutputPreset = PresetKey | 'custom';

export interface WarningColours {
  green: string;
  amber: string;
  red: string;
}

export interface OutputSettings {
  font: OutputFont;
  fontWeight: OutputFontWeight;
  timerSize: TimerSize;
  timerScale: number;
  timerPosition: TimerPosition;
  appearance: Appearance;
  background: string;
  foreground: string;
  transparentBackground: boolean;
  colours: WarningColours;
  tickerPosition: TickerPosition;
  tickerSpeed: TickerSpeed;
  messageSize: TextSize;
  showProgrammeInfo: boolean;
  showBrandLabel: boolean;
  brandLabel: string;
  brandLogoDataUrl: string | null;
  showCurrentTime: boolean;
  currentTimeSize: TextSize;
  currentTimeColour: string;
  backgroundMediaDataUrl: string | null;
  backgroundMediaType: BackgroundMediaType | null;
}

export type OutputSource = { kind: 'main' } | { kind: 'room'; roomId: string };

export interface OutputOverrides {
  colours?: boolean;
  ticker?: boolean;
}

export interface OutputRecord {
  id: string;
  name: string;
  type: string;
  monitorId: string | null;
  enabled: boolean;
  source: OutputSource;
  preset: OutputPreset;
  settings: OutputSettings;
  blackout: boolean;
  identifyUntil: number | null;
  overrides: OutputOverrides;
}

export interface OutputsState {
  revision: number;
  updatedAt: number;
  outputs: OutputRecord[];
  assignmentRepairs?: number;
  /**
   * This window only: the state was read back from storage with a blackout
   * or identify dropped as too old. Any window still running holds the truth
   * about them, so its copy of the same version wins, and this copy is not
   * handed to other windows. Never published or stored.
   */
  restored?: boolean;
}

/** The application-wide values an output follows unless it overrides them. */
export interface AppDisplaySettings {
  colours: WarningColours;
  tickerPosition: TickerPosition;
  tickerSpeed: TickerSpeed;
  messageSize: TextSize;
}

export const STAGE_DISPLAY_ID = 'stage-display';
export const STAGE_DISPLAY_NAME = 'Stage Display';
export const NEW_OUTPUT_NAME = 'New Display';
export const OUTPUT_TYPE_PHYSICAL = 'physical';
export const ROOM_ID_MAX = 80;
export const BRAND_LABEL_MAX = 50;
/** Longer names would push the number off the identify screen. */
export const OUTPUT_NAME_MAX = 60;
export const DEFAULT_BRAND_LABEL = 'TAVRELIN';
export const IDENTIFY_MS = 5000;
/** A blackout older than this at start-up is not restored. */
export const BLACKOUT_RESTORE_MS = 60_000;
export const LOGO_MAX_CHARS = 2_100_000;
export const MEDIA_MAX_CHARS = 4_500_000;
export const TIMER_SCALE_MIN = 0.6;
export const TIMER_SCALE_MAX = 1.6;
export const TIMER_SCALE_STEP = 0.05;

export const FONTS: readonly { value: OutputFont; label: string }[] = [
  { value: 'mono', label: 'Mono' },
  { value: 'sans', label: 'Sans' },
  { value: 'condensed', label: 'Condensed' },
  { value: 'serif', label: 'Serif' },
];
export const FONT_WEIGHTS: readonly { value: OutputFontWeight; label: string }[] = [
  { value: 400, label: 'Regular' },
  { value: 600, label: 'Semibold' },
  { value: 800, label: 'Bold' },
];
export const TIMER_SIZES: readonly { value: TimerSize; label: string }[] = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
  { value: 'xlarge', label: 'Extra Large' },
];
export const TIMER_POSITIONS: readonly TimerPosition[] = [
  'top-left',
  'top-centre',
  'top-right',
  'centre-left',
  'centre',
  'centre-right',
  'bottom-left',
  'bottom-centre',
  'bottom-right',
];
export const APPEARANCES: readonly { value: Appearance; label: string }[] = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
  { value: 'custom', label: 'Custom' },
];
export const TICKER_POSITIONS: readonly { value: TickerPosition; label: string }[] = [
  { value: 'top', label: 'Top' },
  { value: 'bottom', label: 'Bottom' },
];
export const TICKER_SPEEDS: readonly { value: TickerSpeed; label: string }[] = [
  { value: 'slow', label: 'Slow' },
  { value: 'normal', label: 'Normal' },
  { value: 'fast', label: 'Fast' },
];
export const TEXT_SIZES: readonly { value: TextSize; label: string }[] = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
];

export const DEFAULT_COLOURS: WarningColours = { green: '#22c55e', amber: '#f59e0b', red: '#ef4444' };
export const DEFAULT_CURRENT_TIME_COLOUR = '#38bdf8';

/** Theme pairs: choosing a theme also sets these two colours ("custom" sets none). */
export const THEME_PAIRS: Record<'dark' | 'light', { background: string; foreground: string }> = {
  dark: { background: '#07110b', foreground: '#f3f7f4' },
  light: { background: '#f7faf8', foreground: '#17211a' },
};

export function defaultSettings(): OutputSettings {
  return {
    font: 'mono',
    fontWeight: 600,
    timerSize: 'large',
    timerScale: 1,
    timerPosition: 'centre',
    appearance: 'dark',
    background: THEME_PAIRS.dark.background,
    foreground: THEME_PAIRS.dark.foreground,
    transparentBackground: false,
    colours: { ...DEFAULT_COLOURS },
    tickerPosition: 'bottom',
    tickerSpeed: 'normal',
    messageSize: 'medium',
    showProgrammeInfo: false,
    showBrandLabel: false,
    brandLabel: DEFAULT_BRAND_LABEL,
    brandLogoDataUrl: null,
    showCurrentTime: false,
    currentTimeSize: 'medium',
    currentTimeColour: DEFAULT_CURRENT_TIME_COLOUR,
    backgroundMediaDataUrl: null,
    backgroundMediaType: null,
  };
}

export interface PresetDefinition {
  key: PresetKey;
  label: string;
  description: string;
  changes: Partial<OutputSettings>;
}

export const PRESETS: readonly PresetDefinition[] = [
  { key: 'standard', label: 'Standard', description: 'Balanced timer for most rooms.', changes: {} },
  {
    key: 'large-stage',
    label: 'Large Stage',
    description: 'Maximum legibility on a big stage TV.',
    changes: { timerSize: 'xlarge', fontWeight: 800, messageSize: 'large', timerPosition: 'centre' },
  },
  {
    key: 'confidence',
    label: 'Confidence Monitor',
    description: 'Smaller timer, message across the top.',
    changes: { timerSize: 'medium', timerPosition: 'bottom-centre', tickerPosition: 'top', messageSize: 'small' },
  },
  {
    key: 'audience',
    label: 'Audience',
    description: 'Branded view with the current and next programme item.',
    changes: {
      font: 'sans',
      fontWeight: 800,
      timerSize: 'large',
      timerPosition: 'centre',
      showProgrammeInfo: true,
      showBrandLabel: true,
    },
  },
];

export function isPresetKey(value: unknown): value is PresetKey {
  return PRESETS.some((p) => p.key === value);
}

/** The preset's whole settings record, with its own copy of the colours. */
export function presetSettings(key: PresetKey): OutputSettings {
  const preset = PRESETS.find((p) => p.key === key) ?? PRESETS[0];
  const base = defaultSettings();
  return { ...base, ...preset.changes, colours: { ...base.colours } };
}

export function defaultOutput(id: string = STAGE_DISPLAY_ID): OutputRecord {
  return {
    id,
    name: STAGE_DISPLAY_NAME,
    type: OUTPUT_TYPE_PHYSICAL,
    monitorId: null,
    enabled: true,
    source: { kind: 'main' },
    preset: 'standard',
    settings: defaultSettings(),
    blackout: false,
    identifyUntil: null,
    overrides: {},
  };
}

export function defaultOutputsState(): OutputsState {
  return { revision: 0, updatedAt: 0, outputs: [defaultOutput()] };
}

// ---------------------------------------------------------------------------
// Value checks

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;
const BASE64_BODY = /^[A-Za-z0-9+/=]+$/;

export function isHexColour(value: unknown): value is string {
  return typeof value === 'string' && HEX_COLOUR.test(value);
}

function hasBase64Body(value: string, prefix: string): boolean {
  return BASE64_BODY.test(value.slice(prefix.length));
}

/** The prefix ("data:image/png;base64,") when the value starts with one of the given types. */
function dataUrlPrefix(value: string, mimeTypes: readonly string[]): string | null {
  const lower = value.slice(0, 40).toLowerCase();
  for (const mime of mimeTypes) {
    const prefix = `data:${mime};base64,`;
    if (lower.startsWith(prefix)) return prefix;
  }
  return null;
}

export const LOGO_MIME_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;
export const VIDEO_MIME_TYPES = ['video/mp4', 'video/webm'] as const;

/** A PNG, JPEG or WebP data URL in base 64 of at most 2,100,000 characters. */
export function isValidLogoDataUrl(value: unknown): value is string {
  if (typeof value !== 'string' || value.length > LOGO_MAX_CHARS) return false;
  const prefix = dataUrlPrefix(value, LOGO_MIME_TYPES);
  return prefix !== null && hasBase64Body(value, prefix);
}

/** A base-64 image (PNG, JPEG, WebP) or video (MP4, WebM) data URL matching its type. */
export function isValidMediaDataUrl(value: unknown, type: BackgroundMediaType): value is string {
  if (typeof value !== 'string' || value.length > MEDIA_MAX_CHARS) return false;
  const prefix = dataUrlPrefix(value, type === 'image' ? LOGO_MIME_TYPES : VIDEO_MIME_TYPES);
  return prefix !== null && hasBase64Body(value, prefix);
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

const valuesOf = <T>(options: readonly { value: T }[]) => options.map((o) => o.value);

/** Rounds to the 5 % steps of the fine size slider and keeps it within 60–160 %. */
export function clampTimerScale(value: unknown): number {
  const n = typeof value === 'number' && Number.isFinite(value) ? value : 1;
  const stepped = Math.round(n / TIMER_SCALE_STEP) * TIMER_SCALE_STEP;
  const clamped = Math.min(TIMER_SCALE_MAX, Math.max(TIMER_SCALE_MIN, stepped));
  return Math.round(clamped * 100) / 100;
}

// ---------------------------------------------------------------------------
// Normalising

export function normaliseSource(value: unknown): OutputSource {
  if (isRecord(value) && value.kind === 'room' && typeof value.roomId === 'string') {
    return { kind: 'room', roomId: value.roomId.slice(0, ROOM_ID_MAX) };
  }
  return { kind: 'main' };
}

function normaliseColours(value: unknown): WarningColours {
  const stored = isRecord(value) ? value : {};
  return {
    green: isHexColour(stored.green) ? stored.green : DEFAULT_COLOURS.green,
    amber: isHexColour(stored.amber) ? stored.amber : DEFAULT_COLOURS.amber,
    red: isHexColour(stored.red) ? stored.red : DEFAULT_COLOURS.red,
  };
}

/**
 * Settings as stored, laid over the defaults, with every field brought back to
 * an allowed value: images that are not clean base-64 data URLs of the right
 * kind are dropped, unknown choices fall back to their defaults.
 */
export function normaliseSettings(value: unknown): OutputSettings {
  const stored = isRecord(value) ? value : {};
  const d = defaultSettings();
  const mediaType = stored.backgroundMediaType === 'image' || stored.backgroundMediaType === 'video' ? stored.backgroundMediaType : null;
  const media = mediaType && isValidMediaDataUrl(stored.backgroundMediaDataUrl, mediaType) ? stored.backgroundMediaDataUrl : null;
  return {
    font: oneOf(stored.font, valuesOf(FONTS), d.font),
    fontWeight: oneOf(stored.fontWeight, valuesOf(FONT_WEIGHTS), d.fontWeight),
    timerSize: oneOf(stored.timerSize, valuesOf(TIMER_SIZES), d.timerSize),
    timerScale: clampTimerScale(stored.timerScale),
    timerPosition: oneOf(stored.timerPosition, TIMER_POSITIONS, d.timerPosition),
    appearance: oneOf(stored.appearance, valuesOf(APPEARANCES), d.appearance),
    background: isHexColour(stored.background) ? stored.background : d.background,
    foreground: isHexColour(stored.foreground) ? stored.foreground : d.foreground,
    transparentBackground: stored.transparentBackground === true,
    colours: normaliseColours(stored.colours),
    tickerPosition: oneOf(stored.tickerPosition, valuesOf(TICKER_POSITIONS), d.tickerPosition),
    tickerSpeed: oneOf(stored.tickerSpeed, valuesOf(TICKER_SPEEDS), d.tickerSpeed),
    messageSize: oneOf(stored.messageSize, valuesOf(TEXT_SIZES), d.messageSize),
    showProgrammeInfo: stored.showProgrammeInfo === true,
    showBrandLabel: stored.showBrandLabel === true,
    brandLabel: typeof stored.brandLabel === 'string' ? stored.brandLabel.slice(0, BRAND_LABEL_MAX) : d.brandLabel,
    brandLogoDataUrl: isValidLogoDataUrl(stored.brandLogoDataUrl) ? stored.brandLogoDataUrl : null,
    showCurrentTime: stored.showCurrentTime === true,
    currentTimeSize: oneOf(stored.currentTimeSize, valuesOf(TEXT_SIZES), d.currentTimeSize),
    currentTimeColour: isHexColour(stored.currentTimeColour) ? stored.currentTimeColour : DEFAULT_CURRENT_TIME_COLOUR,
    backgroundMediaDataUrl: media,
    backgroundMediaType: media ? mediaType : null,
  };
}

const PRESET_VALUES: readonly OutputPreset[] = ['standard', 'large-stage', 'confidence', 'audience', 'custom'];

/** One stored or received output record, repaired field by field. Null when it is not a record at all. */
export function normaliseOutput(value: unknown): OutputRecord | null {
  if (!isRecord(value)) return null;
  const id = typeof value.id === 'string' && value.id.trim() !== '' ? value.id : STAGE_DISPLAY_ID;
  const d = defaultOutput(id);
  const name = typeof value.name === 'string' ? cleanOutputName(value.name) : '';
  const overrides = isRecord(value.overrides) ? value.overrides : {};
  const identifyUntil = value.identifyUntil;
  return {
    id,
    name: name || d.name,
    type: typeof value.type === 'string' ? value.type : d.type,
    monitorId: typeof value.monitorId === 'string' && value.monitorId !== '' ? value.monitorId : null,
    enabled: typeof value.enabled === 'boolean' ? value.enabled : d.enabled,
    source: normaliseSource(value.source),
    preset: oneOf(value.preset, PRESET_VALUES, 'custom'),
    settings: normaliseSettings(value.settings),
    blackout: value.blackout === true,
    identifyUntil: typeof identifyUntil === 'number' && Number.isFinite(identifyUntil) ? identifyUntil : null,
    overrides: { colours: overrides.colours === true, ticker: overrides.ticker === true },
  };
}

/**
 * Walks the list in order: the first physical output holding a monitor keeps
 * it, every later one loses the monitor and is switched off. Answers the new
 * list and how many outputs were repaired.
 */
export function repairDuplicateMonitors(outputs: readonly OutputRecord[]): { outputs: OutputRecord[]; repairs: number } {
  const held = new Set<string>();
  let repairs = 0;
  const repaired = outputs.map((output) => {
    if (output.type !== OUTPUT_TYPE_PHYSICAL || output.monitorId === null) return output;
    if (!held.has(output.monitorId)) {
      held.add(output.monitorId);
      return output;
    }
    repairs += 1;
    return { ...output, monitorId: null, enabled: false };
  });
  return { outputs: repaired, repairs };
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/**
 * Normalises every record of a list; entries that are not records, and later
 * records with an id already seen, are dropped. The built-in stage display is
 * put back at the front when it is missing. Null when nothing usable is left.
 */
export function normaliseOutputList(value: unknown): OutputRecord[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  const seen = new Set<string>();
  const outputs: OutputRecord[] = [];
  for (const entry of value) {
    const output = normaliseOutput(entry);
    if (!output || seen.has(output.id)) continue;
    seen.add(output.id);
    outputs.push(output);
  }
  if (outputs.length === 0) return null;
  if (!seen.has(STAGE_DISPLAY_ID)) outputs.unshift(defaultOutput());
  return outputs;
}

/** A whole outputs state from storage or another window; null when it holds no outputs. */
export function normaliseOutputsState(value: unknown): OutputsState | null {
  if (!isRecord(value)) return null;
  const list = normaliseOutputList(value.outputs);
  if (!list) return null;
  const { outputs, repairs } = repairDuplicateMonitors(list);
  const carried = Math.max(0, Math.round(finiteOr(value.assignmentRepairs, 0)));
  return {
    revision: finiteOr(value.revision, 0),
    updatedAt: finiteOr(value.updatedAt, 0),
    outputs,
    assignmentRepairs: carried + repairs,
  };
}

/** The saved list: every output without its live-only fields. */
export function toSavedList(outputs: readonly OutputRecord[]): Omit<OutputRecord, 'blackout' | 'identifyUntil'>[] {
  return outputs.map(({ blackout: _b, identifyUntil: _i, ...saved }) => saved);
}

/**
 * The state a window starts with, from the saved list and the live mirror.
 * The mirror's outputs win; identify never survives a start, and a blackout
 * only when the mirror was written in the last 60 seconds. When either was
 * dropped, the state is marked `restored`: another window that is still open
 * answers with the live truth, which then wins.
 */
export function loadOutputsState(savedList: unknown, mirror: unknown, now: number): OutputsState {
  let state = defaultOutputsState();
  const savedOutputs = normaliseOutputList(savedList);
  if (savedOutputs) {
    const { outputs, repairs } = repairDuplicateMonitors(savedOutputs);
    state = {
      revision: 1,
      updatedAt: 1,
      outputs: outputs.map((o) => ({ ...o, blackout: false, identifyUntil: null })),
      assignmentRepairs: repairs,
    };
  }
  const live = normaliseOutputsState(mirror);
  if (live) {
    const keepBlackout = now - live.updatedAt <= BLACKOUT_RESTORE_MS;
    const dropped = live.outputs.some((o) => (o.blackout && !keepBlackout) || isIdentifying(o, now));
    state = {
      revision: Math.max(state.revision, live.revision),
      updatedAt: Math.max(state.updatedAt, live.updatedAt),
      outputs: live.outputs.map((o) => ({ ...o, identifyUntil: null, blackout: keepBlackout && o.blackout })),
      assignmentRepairs: Math.max(state.assignmentRepairs ?? 0, live.assignmentRepairs ?? 0),
      ...(dropped ? { restored: true } : {}),
    };
  }
  return state;
}

/** What goes on the wire and into storage: the window-only fields left out. */
function sharedContent(state: OutputsState): unknown {
  return { revision: state.revision, updatedAt: state.updatedAt, outputs: state.outputs };
}

/**
 * The received state when it wins over the current one, else null: a higher
 * revision, or the same revision changed later, or (same version) the content
 * that sorts later, so all windows settle on one copy. A `restored` copy
 * gives way to any received state of at least its own version.
 */
export function acceptOutputsState(current: OutputsState, received: unknown): OutputsState | null {
  const incoming = normaliseOutputsState(received);
  if (!incoming) return null;
  const byVersion = compareVersions(incoming, current);
  if (current.restored && byVersion >= 0) return incoming;
  if (byVersion !== 0) return byVersion > 0 ? incoming : null;
  // Same version: compare like with like (this window's copy normalised as a received one is).
  const mine = normaliseOutputsState(current) ?? current;
  return compareContent(sharedContent(incoming), sharedContent(mine)) > 0 ? incoming : null;
}

/** Whether this window hands its state to a window that asks: only a changed, first-hand state. */
export function answersRequests(state: OutputsState): boolean {
  return state.revision > 0 && !state.restored;
}

/** The next committed state: revision + 1, the change time (always later than the last), no repair count. */
export function commitOutputs(current: OutputsState, outputs: OutputRecord[], now: number): OutputsState {
  return { revision: current.revision + 1, updatedAt: Math.max(now, current.updatedAt + 1), outputs };
}

// ---------------------------------------------------------------------------
// Reading

export function findOutput(outputs: readonly OutputRecord[], id: string): OutputRecord | undefined {
  return outputs.find((o) => o.id === id);
}

/** The output with that id; the first output when unknown; the default record when there is none. */
export function outputOrFallback(outputs: readonly OutputRecord[], id: string): OutputRecord {
  return findOutput(outputs, id) ?? outputs[0] ?? defaultOutput();
}

/** 1-based position in the list, 0 when absent. */
export function outputIndexOf(outputs: readonly OutputRecord[], id: string): number {
  return outputs.findIndex((o) => o.id === id) + 1;
}

export function isIdentifying(output: OutputRecord, now: number): boolean {
  return output.identifyUntil !== null && output.identifyUntil > now;
}

/** The output's settings with the application-wide colours and ticker unless it overrides them. */
export function effectiveSettings(output: OutputRecord, app: AppDisplaySettings): OutputSettings {
  const settings = { ...output.settings };
  settings.colours = output.overrides.colours ? { ...settings.colours } : { ...app.colours };
  if (!output.overrides.ticker) {
    settings.tickerPosition = app.tickerPosition;
    settings.tickerSpeed = app.tickerSpeed;
    settings.messageSize = app.messageSize;
  }
  return settings;
}

export type OutputStatus = 'off' | 'blackout' | 'live' | 'ready';

/** What the output manager shows for an output; `sourceRunning` tells whether its timer runs. */
export function outputStatus(output: OutputRecord, sourceRunning: boolean): OutputStatus {
  if (!output.enabled) return 'off';
  if (output.blackout) return 'blackout';
  return sourceRunning ? 'live' : 'ready';
}

// ---------------------------------------------------------------------------
// Changing: each answers the new list, or null when nothing changes.

type ListChange = OutputRecord[] | null;

function replaceOutput(outputs: readonly OutputRecord[], id: string, change: (o: OutputRecord) => OutputRecord): ListChange {
  const index = outputs.findIndex((o) => o.id === id);
  if (index < 0) return null;
  const next = outputs.slice();
  next[index] = change(outputs[index]);
  return next;
}

export function monitorHeld(outputs: readonly OutputRecord[], monitorId: string): OutputRecord | undefined {
  return outputs.find((o) => o.type === OUTPUT_TYPE_PHYSICAL && o.monitorId === monitorId);
}

/** A name as kept: trimmed and cut to the maximum length. */
export function cleanOutputName(name: string): string {
  return Array.from(name.trim()).slice(0, OUTPUT_NAME_MAX).join('').trim();
}

export function addPhysicalOutputTo(outputs: readonly OutputRecord[], monitorId: string, name: string, id: string): ListChange {
  if (!monitorId || monitorHeld(outputs, monitorId)) return null;
  const trimmed = cleanOutputName(name);
  return [...outputs, { ...defaultOutput(id), name: trimmed || NEW_OUTPUT_NAME, type: OUTPUT_TYPE_PHYSICAL, monitorId }];
}

export function removeOutputFrom(outputs: readonly OutputRecord[], id: string): ListChange {
  if (id === STAGE_DISPLAY_ID || !findOutput(outputs, id)) return null;
  return outputs.filter((o) => o.id !== id);
}

export function renameOutputIn(outputs: readonly OutputRecord[], id: string, name: string): ListChange {
  const trimmed = cleanOutputName(name);
  if (!trimmed) return null;
  return replaceOutput(outputs, id, (o) => ({ ...o, name: trimmed }));
}

export function assignSourceIn(outputs: readonly OutputRecord[], id: string, source: OutputSource): ListChange {
  const next: OutputSource =
    source.kind === 'room' && typeof source.roomId === 'string' && source.roomId !== ''
      ? { kind: 'room', roomId: source.roomId.slice(0, ROOM_ID_MAX) }
      : { kind: 'main' };
  return replaceOutput(outputs, id, (o) => ({ ...o, source: next }));
}

/** The named output shows the room; any other output that showed it returns to the main timer. */
export function assignRoomToOutputIn(outputs: readonly OutputRecord[], roomId: string, outputId: string | null): ListChange {
  if (!roomId) return null;
  const room = roomId.slice(0, ROOM_ID_MAX);
  return outputs.map((o) => {
    if (o.id === outputId) return { ...o, source: { kind: 'room', roomId: room } };
    if (o.source.kind === 'room' && o.source.roomId === room) return { ...o, source: { kind: 'main' } };
    return o;
  });
}

/** Gives the output the monitor; any other physical output that held it is unassigned and switched off. */
export function assignMonitorIn(outputs: readonly OutputRecord[], id: string, monitorId: string | null): ListChange {
  if (monitorId === '' || !findOutput(outputs, id)) return null;
  return outputs.map((o) => {
    if (o.id === id) return { ...o, type: OUTPUT_TYPE_PHYSICAL, monitorId };
    if (monitorId !== null && o.type === OUTPUT_TYPE_PHYSICAL && o.monitorId === monitorId) {
      return { ...o, monitorId: null, enabled: false };
    }
    return o;
  });
}

const TICKER_FIELDS = ['tickerPosition', 'tickerSpeed', 'messageSize'] as const;

/** A hand edit: merges the patch, marks the preset custom and records which groups are now the output's own. */
export function updateSettingsIn(outputs: readonly OutputRecord[], id: string, patch: Partial<OutputSettings>): ListChange {
  return replaceOutput(outputs, id, (o) => {
    const settings = normaliseSettings({ ...o.settings, ...patch });
    const overrides: OutputOverrides = {
      colours: o.overrides.colours === true || 'colours' in patch,
      ticker: o.overrides.ticker === true || TICKER_FIELDS.some((field) => field in patch),
    };
    return { ...o, settings, preset: 'custom', overrides };
  });
}

export function applyPresetIn(outputs: readonly OutputRecord[], id: string, key: OutputPreset): ListChange {
  if (!isPresetKey(key)) return null;
  return replaceOutput(outputs, id, (o) => ({
    ...o,
    settings: presetSettings(key),
    preset: key,
    overrides: { colours: false, ticker: true },
  }));
}

export function setOutputFlagIn(
  outputs: readonly OutputRecord[],
  id: string,
  change: Partial<Pick<OutputRecord, 'enabled' | 'blackout' | 'identifyUntil'>>,
): ListChange {
  return replaceOutput(outputs, id, (o) => ({ ...o, ...change }));
}

/** Settings patch for the theme chooser: dark and light bring their colour pair. */
export function themePatch(appearance: Appearance): Partial<OutputSettings> {
  return appearance === 'custom' ? { appearance } : { appearance, ...THEME_PAIRS[appearance] };
}
