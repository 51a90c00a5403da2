import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { ROUTE_TABLE } from './routeTable';

// The boot script in public/ runs before the bundle, so it carries its own
// list of display paths; every route must get the surface its layout says.
const script = readFileSync(resolve(__dirname, '..', 'public', 'display-surface.js'), 'utf8');

function surfaceAt(path: string): boolean {
  document.documentElement.classList.remove('display-surface');
  window.history.replaceState(null, '', path);
  new Function(script)();
  return document.documentElement.classList.contains('display-surface');
}

describe('display surface boot script', () => {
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
