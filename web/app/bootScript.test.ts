import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS } from '../stores/storage';
import { isDarkFor, normaliseTheme } from '../stores/theme';
import { ROUTE_TABLE } from './routeTable';

// The boot script in public/ runs before the bundle, so it carries its own
// list of display paths and its own reading of the theme choice; these keep
// both in step with the app.
const script = readFileSync(resolve(__dirname, '..', 'public', 'boot.js'), 'utf8');

function runBootScript() {
  const root = document.documentElement;
  root.classList.remove('display-surface', 'dark');
  root.style.colorScheme = '';
  new Function(script)();
}

function surfaceAt(path: string): boolean {
  window.history.replaceState(null, '', path);
  runBootScript();
  return document.documentElement.classList.contains('display-surface');
}

describe('boot script: display surface', () => {
  afterEach(() => window.history.replaceState(null, '', '/'));

  it.each(ROUTE_TABLE.map((route) => [route.path, route.layout] as const))('%s (%s layout)', (path, layout) => {
    expect(surfaceAt(path.replace(/\$\w+/g, 'abc'))).toBe(layout === 'display');
  });

  it.each([
    ['/display/', true],
    ['/display?output=o1#sc=abc', true],
    ['/displays', false],
    ['/outputs/display', false],
  ])('%s → black: %s', (path, black) => {
    expect(surfaceAt(path)).toBe(black);
  });
});

describe('boot script: theme before the first frame', () => {
  afterEach(() => {
    localStorage.clear();
    vi.unstubAllGlobals();
  });

  function darkAtBoot(stored: string | null, prefersDark: boolean): boolean {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(STORAGE_KEYS.theme, stored);
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: prefersDark && query === '(prefers-color-scheme: dark)' }));
    runBootScript();
    const root = document.documentElement;
    expect(root.style.colorScheme).toBe(root.classList.contains('dark') ? 'dark' : 'light');
    return root.classList.contains('dark');
  }

  // Whatever is stored, the first frame has the colours the app then keeps.
  it.each([
    ['dark', false],
    ['dark', true],
    ['light', true],
    ['light', false],
    ['system', true],
    ['system', false],
    [null, true],
    [null, false],
    ['"dark"', true],
    ['garbage', false],
  ] as const)('stored %s, computer prefers dark: %s', (stored, prefersDark) => {
    expect(darkAtBoot(stored, prefersDark)).toBe(isDarkFor(normaliseTheme(stored), prefersDark));
  });

  it('a window without storage or media queries starts light', () => {
    vi.stubGlobal('matchMedia', undefined);
    const getItem = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage disabled');
    });
    runBootScript();
    getItem.mockRestore();
    expect(document.documentElement.classList.contains('dark')).toBe(false);
  });
});
