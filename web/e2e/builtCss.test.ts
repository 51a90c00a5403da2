// The app engine is Chromium 102: the built style sheets must not use CSS it
// cannot parse (a rule it cannot read is silently dropped, so the screen just
// looks wrong inside the app while every browser test passes).

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DIST_DIR } from './harness';

const UNSUPPORTED: Array<[string, RegExp]> = [
  ['oklch()/oklab() colours', /\bokl(?:ch|ab)\(/],
  ['lab()/lch() colours', /[^-\w](?:lab|lch)\(/],
  ['color-mix()', /\bcolor-mix\(/],
  [':has()', /:has\(/],
  ['container queries', /@container\b/],
  ['cascade layers', /@layer\b/],
  ['nested rules', /\{[^{}]*&[^{}]*\{/],
];

describe('built CSS', () => {
  const cssFiles = readdirSync(join(DIST_DIR, 'assets')).filter((f) => f.endsWith('.css'));

  it('exists', () => {
    expect(cssFiles.length).toBeGreaterThan(0);
  });

  it.each(UNSUPPORTED)('uses no %s', (_, pattern) => {
    for (const file of cssFiles) {
      const css = readFileSync(join(DIST_DIR, 'assets', file), 'utf8');
      const match = pattern.exec(css);
      expect(match ? `${file}: …${css.slice(Math.max(0, match.index - 60), match.index + 60)}…` : null).toBeNull();
    }
  });
});
