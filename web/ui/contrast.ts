// Contrast between two sRGB colours (the WCAG ratio) and a shade of a chosen
// colour that reads on a given background. The operator screens use it to
// draw the operator's warning colours legibly on light and dark surfaces;
// stage displays draw the colours exactly as set.

export type Rgb = readonly [number, number, number];

const HEX = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;

export function parseHex(hex: string): Rgb | null {
  const m = HEX.exec(hex.trim());
  return m ? [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)] : null;
}

export function toHex([r, g, b]: Rgb): string {
  return `#${[r, g, b].map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`;
}

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance([r, g, b]: Rgb): number {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [hi, lo] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** WCAG AA for body text; large text needs 3. */
export const AA_TEXT = 4.5;

/**
 * The colour itself when it already reaches `minRatio` on the background;
 * otherwise the lightest mix towards black (on a light background) or
 * towards white (on a dark one) that does. Unreadable input answers as is.
 */
export function readableShade(colour: string, background: string, minRatio: number = AA_TEXT): string {
  const fg = parseHex(colour);
  const bg = parseHex(background);
  if (!fg || !bg) return colour;
  if (contrastRatio(fg, bg) >= minRatio) return colour;
  const towards: Rgb = relativeLuminance(bg) > 0.18 ? [0, 0, 0] : [255, 255, 255];
  const mix = (t: number): Rgb => [0, 1, 2].map((i) => fg[i] + (towards[i] - fg[i]) * t) as unknown as Rgb;
  // Contrast grows steadily with the mix, so halve the interval.
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 16; i += 1) {
    const mid = (lo + hi) / 2;
    if (contrastRatio(mix(mid), bg) >= minRatio) hi = mid;
    else lo = mid;
  }
  // Rounding to whole channels can lose a hair of contrast: step on until it holds.
  let t = hi;
  let out = toHex(mix(t));
  while (contrastRatio(parseHex(out)!, bg) < minRatio && t < 1) {
    t = Math.min(1, t + 0.01);
    out = toHex(mix(t));
  }
  return out;
}
