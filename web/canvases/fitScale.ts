// How much a one-line text (a countdown) must shrink to fit its box. Text
// width grows in proportion to its font size, so one measurement at the
// current scale tells the natural width and the scale that fits.

/** Changes smaller than this are ignored, so a fitted line does not jitter between frames. */
export const FIT_TOLERANCE = 0.004;

/**
 * The scale (0 < scale <= 1) at which a line drawn `drawnWidth` wide at
 * `currentScale` fits `availableWidth`. Never grows past full size; keeps the
 * current scale when the difference is within the tolerance.
 */
export function fitScale(availableWidth: number, drawnWidth: number, currentScale: number): number {
  if (!(availableWidth > 0) || !(drawnWidth > 0) || !(currentScale > 0)) return currentScale > 0 ? currentScale : 1;
  const natural = drawnWidth / currentScale;
  // One pixel of room for sub-pixel rounding of the glyph advances.
  const wanted = Math.min(1, Math.max(0.01, (availableWidth - 1) / natural));
  return Math.abs(wanted - currentScale) <= FIT_TOLERANCE && drawnWidth <= availableWidth ? currentScale : wanted;
}
