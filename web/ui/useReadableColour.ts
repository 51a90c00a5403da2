// A user-chosen colour (the warning colours) drawn on the operator's card
// surface in a shade that keeps AA contrast, following the light/dark theme.

import { useSyncExternalStore } from 'react';
import { AA_TEXT, readableShade } from './contrast';

/** The card surface of each theme (`--c-surface` in theme.css). */
export const SURFACE = { light: '#ffffff', dark: '#181b21' } as const;

function subscribeToTheme(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
  return () => observer.disconnect();
}

const isDark = () => document.documentElement.classList.contains('dark');

export function useReadableColour(colour: string, minRatio: number = AA_TEXT): string {
  const dark = useSyncExternalStore(subscribeToTheme, isDark, () => false);
  return readableShade(colour, dark ? SURFACE.dark : SURFACE.light, minRatio);
}
