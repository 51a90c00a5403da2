// What the display pages share: reading the address once, and the black,
// cursor-free frame around the canvas.

import { useEffect, type CSSProperties } from 'react';

export function queryParam(name: string): string | null {
  try {
    return new URLSearchParams(window.location.search).get(name);
  } catch {
    return null;
  }
}

export const DISPLAY_PAGE_STYLE: CSSProperties = {
  position: 'fixed',
  inset: 0,
  overflow: 'hidden',
  backgroundColor: '#000000',
  cursor: 'none',
};

/** Paints the whole document black while a display page is shown, whatever the operator theme. */
export function useBlackDocument(): void {
  useEffect(() => {
    const targets = [document.documentElement, document.body];
    const previous = targets.map((el) => el.style.backgroundColor);
    for (const el of targets) el.style.backgroundColor = '#000000';
    return () => targets.forEach((el, i) => (el.style.backgroundColor = previous[i]));
  }, []);
}
