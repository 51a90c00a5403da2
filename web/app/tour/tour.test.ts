import { describe, expect, it } from 'vitest';
import { NAV_ITEMS } from '../navigation';
import { cardPosition, outlineAround } from './tourGeometry';
import { TOUR_STEPS } from './tourSteps';

describe('guided tour', () => {
  it('has 13 steps that point at the sidebar anchors in navigation order', () => {
    expect(TOUR_STEPS).toHaveLength(13);
    expect(TOUR_STEPS[0].anchor).toBeNull();
    const navAnchors = NAV_ITEMS.map((item) => item.tour);
    const anchors = TOUR_STEPS.slice(1).map((s) => s.anchor);
    expect(anchors.every((a) => a !== null && navAnchors.includes(a))).toBe(true);
    expect(anchors).toEqual(navAnchors.filter((a) => anchors.includes(a)));
  });

  it('outlines with 5 px beside and 4 px above and below the anchor', () => {
    expect(outlineAround({ left: 12, top: 100, width: 200, height: 36 })).toEqual({ left: 7, top: 96, width: 210, height: 44 });
  });

  it.each([
    ['beside a narrow sidebar link', { left: 7, top: 96, width: 210, height: 44 }, 800, { x: 236, y: 96 }],
    ['right of a wide outline', { left: 300, top: 10, width: 100, height: 20 }, 800, { x: 418, y: 20 }],
    ['kept 300 px above the bottom', { left: 7, top: 700, width: 210, height: 44 }, 800, { x: 236, y: 500 }],
  ])('places the card %s', (_label, outline, height, position) => {
    expect(cardPosition(outline, height)).toEqual(position);
  });
});
