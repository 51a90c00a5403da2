// Geometry of the stage display. Every length is a fraction of the canvas box
// (W = 1 % of its width, H = 1 % of its height), so a 16:9 preview and a 4K
// screen show exactly the same composition. Pure functions: they take the box
// size in pixels and answer pixels.

import type { OutputFont, TextSize, TickerSpeed, TimerPosition, TimerSize } from '../stores/outputsModel';

export interface CanvasBox {
  width: number;
  height: number;
}

const w = (box: CanvasBox, percent: number) => (box.width * percent) / 100;
const h = (box: CanvasBox, percent: number) => (box.height * percent) / 100;

/** The W and H numbers of each timer size: the digits are min(w W, h H). */
export const TIMER_SIZE_FACTORS: Record<TimerSize, { w: number; h: number }> = {
  small: { w: 12, h: 18 },
  medium: { w: 18, h: 26 },
  large: { w: 24, h: 34 },
  xlarge: { w: 32, h: 46 },
};

export function digitsFontSize(box: CanvasBox, size: TimerSize, scale: number): number {
  const f = TIMER_SIZE_FACTORS[size];
  return Math.min(w(box, f.w * scale), h(box, f.h * scale));
}

/** The identify screen ignores the fine size adjustment. */
export function identifySizes(box: CanvasBox, size: TimerSize): { label: number; number: number } {
  const f = TIMER_SIZE_FACTORS[size];
  return { label: Math.min(w(box, f.w / 3), h(box, f.h / 3)), number: Math.min(w(box, f.w), h(box, f.h)) };
}

const TICKER_FONT_H: Record<TextSize, number> = { small: 3.5, medium: 5, large: 7 };
export const TICKER_PERIOD_SECONDS: Record<TickerSpeed, number> = { slow: 24, normal: 16, fast: 9 };

export function tickerGeometry(box: CanvasBox, size: TextSize): { fontSize: number; paddingY: number } {
  return { fontSize: h(box, TICKER_FONT_H[size]), paddingY: h(box, 1.2) };
}

const CLOCK_TABLE: Record<TextSize, { date: number; time: number; padW: number; padH: number }> = {
  small: { date: 2.4, time: 4, padW: 2.2, padH: 1.1 },
  medium: { date: 3.2, time: 6, padW: 2.8, padH: 1.4 },
  large: { date: 4, time: 8, padW: 3.4, padH: 1.8 },
};

export interface ClockBoxGeometry {
  dateFont: number;
  timeFont: number;
  paddingX: number;
  paddingY: number;
  radius: number;
  gap: number;
  margin: number;
}

export function clockBoxGeometry(box: CanvasBox, size: TextSize): ClockBoxGeometry {
  const row = CLOCK_TABLE[size];
  return {
    dateFont: h(box, row.date),
    timeFont: h(box, row.time),
    paddingX: w(box, row.padW),
    paddingY: h(box, row.padH),
    radius: h(box, 1.2),
    gap: w(box, 2.2),
    margin: h(box, 2.5),
  };
}

export function messageScreenGeometry(box: CanvasBox): { fontSize: number; maxWidth: number; paddingX: number; paddingY: number } {
  return { fontSize: Math.min(w(box, 11), h(box, 18)), maxWidth: w(box, 88), paddingX: w(box, 7), paddingY: h(box, 8) };
}

export interface HeaderGeometry {
  minHeight: number;
  paddingX: number;
  paddingY: number;
  gap: number;
  logoMaxHeight: number;
  logoMaxWidth: number;
  brandFont: number;
  programmeFont: number;
  nextLabelFont: number;
  nextTitleFont: number;
  nextMaxWidth: number;
}

export function headerGeometry(box: CanvasBox): HeaderGeometry {
  return {
    minHeight: h(box, 12),
    paddingX: w(box, 4),
    paddingY: h(box, 2),
    gap: w(box, 4),
    logoMaxHeight: h(box, 8),
    logoMaxWidth: w(box, 16),
    brandFont: h(box, 2.4),
    programmeFont: h(box, 1.8),
    nextLabelFont: h(box, 1.6),
    nextTitleFont: h(box, 2.8),
    nextMaxWidth: w(box, 44),
  };
}

/** The standby look: a centred logo (at most 40 W by 30 H) over the brand name. */
export function standbyGeometry(box: CanvasBox): { logoMaxWidth: number; logoMaxHeight: number; nameFont: number; gap: number; nameMaxWidth: number } {
  return { logoMaxWidth: w(box, 40), logoMaxHeight: h(box, 30), nameFont: Math.min(w(box, 4), h(box, 7)), gap: h(box, 4), nameMaxWidth: w(box, 86) };
}

export function mainAreaGeometry(box: CanvasBox): { paddingX: number; paddingY: number; titleFont: number; titleMaxWidth: number; titleGap: number } {
  return { paddingX: w(box, 4), paddingY: h(box, 4), titleFont: h(box, 4), titleMaxWidth: w(box, 90), titleGap: h(box, 2) };
}

export type Place = 'start' | 'centre' | 'end';

/** Where the timer block sits in the main area: vertical and horizontal place. */
export function timerPlacement(position: TimerPosition): { vertical: Place; horizontal: Place; align: 'left' | 'center' | 'right' } {
  if (position === 'centre') return { vertical: 'centre', horizontal: 'centre', align: 'center' };
  const [v, hz] = position.split('-') as [string, string];
  const place = (part: string): Place => (part === 'top' || part === 'left' ? 'start' : part === 'centre' ? 'centre' : 'end');
  const horizontal = place(hz);
  return { vertical: place(v), horizontal, align: horizontal === 'start' ? 'left' : horizontal === 'end' ? 'right' : 'center' };
}

export function flexPlace(place: Place): 'flex-start' | 'center' | 'flex-end' {
  return place === 'start' ? 'flex-start' : place === 'end' ? 'flex-end' : 'center';
}

export const FONT_STACKS: Record<OutputFont, string> = {
  mono: "ui-monospace, SFMono-Regular, 'JetBrains Mono', Menlo, monospace",
  sans: "ui-sans-serif, system-ui, 'Segoe UI', sans-serif",
  condensed: "'Arial Narrow', 'Roboto Condensed', ui-sans-serif, sans-serif",
  serif: "ui-serif, Georgia, 'Times New Roman', serif",
};

/** A colour "#rrggbb" at an opacity, as rgba() (works in every engine the app runs in). */
export function withAlpha(hex: string, alpha: number): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return `rgba(0, 0, 0, ${alpha})`;
  return `rgba(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)}, ${alpha})`;
}

/** Room canvas: sizes in viewport terms of its own box (it fills a screen or a 16:9 preview). */
export function roomCanvasGeometry(
  box: CanvasBox,
  rootFontPx = 16,
): { nameFont: number; nameMaxWidth: number; gap: number; digitsFont: number; digitsMaxWidth: number; stateFont: number } {
  const clamp = (min: number, value: number, max: number) => Math.min(max, Math.max(min, value));
  return {
    nameFont: clamp(rootFontPx, w(box, 4), 3 * rootFontPx),
    nameMaxWidth: w(box, 90),
    gap: h(box, 4),
    digitsFont: Math.min(w(box, 30), h(box, 48)),
    // Long clocks (9:59:59, -1:00:00) shrink to this width instead of running off the screen.
    digitsMaxWidth: w(box, 94),
    stateFont: clamp(0.75 * rootFontPx, w(box, 2), 1.2 * rootFontPx),
  };
}
