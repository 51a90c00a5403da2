// Where the tour draws the outline around its anchor and where its card sits.

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const OUTLINE_MARGIN_X = 5;
export const OUTLINE_MARGIN_Y = 4;

/** The anchor's box grown by 5 px left and right and 4 px above and below. */
export function outlineAround(anchor: Box): Box {
  return {
    left: anchor.left - OUTLINE_MARGIN_X,
    top: anchor.top - OUTLINE_MARGIN_Y,
    width: anchor.width + 2 * OUTLINE_MARGIN_X,
    height: anchor.height + 2 * OUTLINE_MARGIN_Y,
  };
}

/** The card's top-left corner: right of the outline, kept inside the window's height. */
export function cardPosition(outline: Box, windowHeight: number): { x: number; y: number } {
  return {
    x: Math.max(236, outline.left + outline.width + 18),
    y: Math.min(Math.max(20, outline.top), windowHeight - 300),
  };
}
