// What one output shows at one instant: the pure gathering of its inputs from
// the output record, the application settings, the main timer or its timer
// room and the live programme, and the composition rules that pick the scene.

import {
  effectiveSettings,
  type AppDisplaySettings,
  type BackgroundMediaType,
  type OutputRecord,
  type OutputSettings,
} from '../stores/outputsModel';
import { roomColour, roomRemaining, type TimerRoom } from '../stores/roomsModel';

export type StageColour = 'green' | 'amber' | 'amber-pulse' | 'red';
export type DisplayMode = 'timer' | 'message';

/** The main timer as a screen sees it at one instant. */
export interface MainTimerView {
  remaining: number;
  colour: StageColour;
  message: string;
  displayMode: DisplayMode;
  /** The timer is idle after a programme ended: the standby look, no digits. */
  standby?: boolean;
}

/** What the display reads of the live programme. */
export interface ProgrammeView {
  programmeName: string | null;
  currentItemTitle: string | null;
  nextItemTitle: string | null;
}

export interface StageInputs {
  /** A room output whose room no longer exists. */
  roomUnavailable: boolean;
  black: boolean;
  settings: OutputSettings;
  remaining: number;
  colour: StageColour;
  message: string;
  displayMode: DisplayMode;
  /** No countdown to show: the background with the logo or brand name. */
  standby: boolean;
  pulse: boolean;
  identifyLabel: string | null;
  identifyNumber: number;
  programme: ProgrammeView;
}

export interface GatherSources {
  output: OutputRecord;
  identifying: boolean;
  /** 1-based position of the output; 0 when absent. */
  index: number;
  app: AppDisplaySettings & { warningPulse: boolean };
  main: MainTimerView;
  programme: ProgrammeView;
  rooms: readonly TimerRoom[];
  now: number;
}

export const NO_PROGRAMME: ProgrammeView = { programmeName: null, currentItemTitle: null, nextItemTitle: null };

export function gatherStageInputs(src: GatherSources): StageInputs {
  const { output } = src;
  const black = !output.enabled || output.blackout;
  const common = {
    black,
    settings: effectiveSettings(output, src.app),
    pulse: src.app.warningPulse,
    identifyLabel: src.identifying && !black ? output.name.toUpperCase() : null,
    identifyNumber: src.index > 0 ? src.index : 1,
  };
  if (output.source.kind === 'room') {
    const roomId = output.source.roomId;
    const room = src.rooms.find((r) => r.id === roomId);
    if (!room) {
      return { ...common, roomUnavailable: true, remaining: 0, colour: 'green', message: '', displayMode: 'timer', standby: false, programme: NO_PROGRAMME };
    }
    return {
      ...common,
      roomUnavailable: false,
      remaining: roomRemaining(room.timer, src.now),
      colour: roomColour(room.timer, src.now),
      message: room.name,
      displayMode: 'timer',
      standby: false,
      programme: { programmeName: room.name, currentItemTitle: room.name, nextItemTitle: null },
    };
  }
  return {
    ...common,
    roomUnavailable: false,
    remaining: src.main.remaining,
    colour: src.main.colour,
    message: src.main.message,
    displayMode: src.main.displayMode,
    standby: src.main.standby === true,
    programme: src.programme,
  };
}

export type StageScene = 'room-unavailable' | 'black' | 'identify' | 'message' | 'standby' | 'timer';

/** The first rule that applies, in the order the composition is layered. */
export function stageScene(inputs: StageInputs): StageScene {
  if (inputs.roomUnavailable) return 'room-unavailable';
  if (inputs.black) return 'black';
  if (inputs.identifyLabel !== null) return 'identify';
  if (inputs.displayMode === 'message' && inputs.message.trim() !== '') return 'message';
  if (inputs.standby) return 'standby';
  return 'timer';
}

/**
 * What the standby look shows: the output's branding, the logo when one is
 * set and the brand name when the output shows it; without either, the
 * plain background.
 */
export function standbyBranding(settings: OutputSettings): { logo: string | null; name: string | null } {
  return { logo: settings.brandLogoDataUrl, name: settings.showBrandLabel ? brandText(settings) : null };
}

export interface StageBackground {
  colour: string;
  media: { url: string; type: BackgroundMediaType } | null;
}

export function stageBackground(inputs: Pick<StageInputs, 'black' | 'settings' | 'roomUnavailable'>): StageBackground {
  const { settings } = inputs;
  if (inputs.black || inputs.roomUnavailable) return { colour: '#000000', media: null };
  if (settings.transparentBackground) return { colour: 'transparent', media: null };
  const media =
    settings.backgroundMediaDataUrl && settings.backgroundMediaType
      ? { url: settings.backgroundMediaDataUrl, type: settings.backgroundMediaType }
      : null;
  return { colour: settings.background, media };
}

/** The digit colour and whether it pulses. */
export function digitAppearance(colour: StageColour, settings: OutputSettings, pulse: boolean): { color: string; pulse: boolean } {
  const { colours } = settings;
  if (colour === 'green') return { color: colours.green, pulse: false };
  if (colour === 'amber') return { color: colours.amber, pulse: false };
  if (colour === 'amber-pulse') return { color: colours.amber, pulse };
  return { color: colours.red, pulse };
}

export function showHeaderBand(settings: OutputSettings): boolean {
  return settings.showProgrammeInfo || settings.showBrandLabel || settings.brandLogoDataUrl !== null;
}

export function brandText(settings: OutputSettings): string {
  return settings.brandLabel.trim() || 'TAVRELIN';
}

/** The live session as the display reads it (only while live). */
export interface LiveSessionLike {
  status?: unknown;
  programmeName?: unknown;
  currentItemId?: unknown;
  items?: unknown;
}

export function programmeViewOf(session: LiveSessionLike | null | undefined): ProgrammeView {
  if (!session || session.status !== 'live') return NO_PROGRAMME;
  const items = Array.isArray(session.items) ? (session.items as { id?: unknown; title?: unknown; status?: unknown }[]) : [];
  const name = typeof session.programmeName === 'string' && session.programmeName.trim() ? session.programmeName : null;
  const currentIndex = typeof session.currentItemId === 'string' ? items.findIndex((i) => i && i.id === session.currentItemId) : -1;
  if (currentIndex < 0) return { programmeName: name, currentItemTitle: null, nextItemTitle: null };
  const titleOf = (item: { title?: unknown } | undefined) => (item && typeof item.title === 'string' && item.title.trim() ? item.title : null);
  const next = items.slice(currentIndex + 1).find((i) => i && i.status === 'upcoming');
  return { programmeName: name, currentItemTitle: titleOf(items[currentIndex]), nextItemTitle: titleOf(next) };
}
