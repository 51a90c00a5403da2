import { beforeEach, describe, expect, it, vi } from 'vitest';

type Query = { matches: boolean; listeners: Array<() => void> };
let query: Query;

function installMatchMedia(prefersDark: boolean) {
  query = { matches: prefersDark, listeners: [] };
  window.matchMedia = vi.fn().mockImplementation(() => ({
    get matches() {
      return query.matches;
    },
    addEventListener: (_: string, fn: () => void) => query.listeners.push(fn),
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
}

async function loadTheme(stored: string | null, prefersDark = false) {
  localStorage.clear();
  if (stored !== null) localStorage.setItem('tavrelin.theme.v1', stored);
  document.documentElement.className = '';
  installMatchMedia(prefersDark);
  vi.resetModules();
  const mod = await import('./theme');
  mod.startTheme();
  return mod;
}

const isDark = () => document.documentElement.classList.contains('dark');

describe('theme', () => {
  beforeEach(() => localStorage.clear());

  it.each<[string | null, boolean, boolean, string]>([
    ['dark', false, true, 'dark'],
    ['light', true, false, 'light'],
    ['system', true, true, 'system'],
    ['system', false, false, 'system'],
    ['sepia', true, true, 'system'],
    [null, false, false, 'system'],
  ])('stored %j with the computer dark=%s applies dark=%s (choice %s)', async (stored, prefersDark, dark, choice) => {
    const mod = await loadTheme(stored, prefersDark);
    expect(mod.themeStore.getSnapshot()).toBe(choice);
    expect(isDark()).toBe(dark);
    expect(document.documentElement.style.colorScheme).toBe(dark ? 'dark' : 'light');
  });

  it('follows the computer live only while the choice is "system"', async () => {
    const mod = await loadTheme('system', false);
    query.matches = true;
    query.listeners.forEach((fn) => fn());
    expect(isDark()).toBe(true);

    mod.setTheme('light');
    expect(localStorage.getItem('tavrelin.theme.v1')).toBe('light');
    expect(isDark()).toBe(false);
    query.matches = true;
    query.listeners.forEach((fn) => fn());
    expect(isDark()).toBe(false);
  });
});
