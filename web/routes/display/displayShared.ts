// What the display pages share: reading the address once, and the black,
// cursor-free frame around the canvas.

import type { CSSProperties } from 'react';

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
