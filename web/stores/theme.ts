// Appearance of the operator controls: light, dark, or following the
// computer. Kept per window (not synchronised): another window picks up a new
// choice when it next loads. Stage displays ignore it and are always dark.

import { createStore, useStore } from './createStore';
import { readRaw, STORAGE_KEYS, writeRaw } from './storage';

export type ThemeChoice = 'light' | 'dark' | 'system';

export function normaliseTheme(value: unknown): ThemeChoice {
  return value === 'light' || value === 'dark' || value === 'system' ? value : 'system';
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

function systemPrefersDark(): boolean {
  try {
    return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

/** Whether the controls are drawn dark for this choice right now. */
export function isDarkFor(choice: ThemeChoice, prefersDark: boolean = systemPrefersDark()): boolean {
  return choice === 'dark' || (choice === 'system' && prefersDark);
}

function applyToDocument(choice: ThemeChoice) {
  if (typeof document === 'undefined') return;
  const dark = isDarkFor(choice);
  const root = document.documentElement;
  if (root.classList.contains('dark') === dark && root.style.colorScheme === (dark ? 'dark' : 'light')) return;
  // Switch every colour at once rather than letting each control fade on its own.
  root.classList.add('theme-switching');
  root.classList.toggle('dark', dark);
  root.style.colorScheme = dark ? 'dark' : 'light';
  const settle = () => root.classList.remove('theme-switching');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(settle));
  else settle();
}

export const themeStore = createStore<ThemeChoice>({
  load: () => normaliseTheme(readRaw(STORAGE_KEYS.theme)),
});

export function setTheme(choice: ThemeChoice): void {
  const next = normaliseTheme(choice);
  writeRaw(STORAGE_KEYS.theme, next);
  applyToDocument(next);
  themeStore.set(next);
}

let started = false;

/**
 * Applies the stored choice and keeps following the computer's preference
 * while the choice is "system". Runs once per window, from the app root.
 */
export function startTheme(): void {
  applyToDocument(themeStore.getSnapshot());
  if (started || typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
  started = true;
  try {
    const query = window.matchMedia(DARK_QUERY);
    const follow = () => {
      if (themeStore.getSnapshot() === 'system') applyToDocument('system');
    };
    if (typeof query.addEventListener === 'function') query.addEventListener('change', follow);
    else query.addListener(follow);
  } catch {
    /* no media queries: the stored choice stays applied */
  }
}

/** Whether the controls currently show dark (follows the computer when "system"). */
export const resolvedThemeStore = {
  getSnapshot: () => isDarkFor(themeStore.getSnapshot()),
  subscribe: (listener: () => void) => {
    const unsubscribe = themeStore.subscribe(listener);
    let detach = () => {};
    try {
      if (typeof window !== 'undefined' && typeof window.matchMedia === 'function') {
        const query = window.matchMedia(DARK_QUERY);
        query.addEventListener('change', listener);
        detach = () => query.removeEventListener('change', listener);
      }
    } catch {
      /* no media queries */
    }
    return () => {
      unsubscribe();
      detach();
    };
  },
};

export function useTheme(): ThemeChoice {
  return useStore(themeStore);
}

export function useIsDark(): boolean {
  return useStore(resolvedThemeStore);
}
