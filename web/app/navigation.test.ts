import { describe, expect, it } from 'vitest';
import { isGuestLockedPath, isNavItemActive, NAV_ITEMS } from './navigation';

describe('navigation', () => {
  it('lists the twelve items in order with their tour anchors', () => {
    expect(NAV_ITEMS.map((i) => [i.label, i.to, i.tour])).toEqual([
      ['Home', '/', 'home'],
      ['Quick Timer', '/quick-timer', 'quick-timer'],
      ['Rooms', '/rooms', 'rooms'],
      ['Quiz', '/quiz', 'quiz'],
      ['Programmes', '/programmes', 'programmes'],
      ['Templates', '/templates', 'templates'],
      ['Collaboration', '/collaboration', 'collaboration'],
      ['Outputs', '/outputs', 'outputs'],
      ['Activity', '/activity', 'activity'],
      ['Reports', '/reports', 'reports'],
      ['Help & FAQ', '/help', 'help'],
      ['Settings', '/settings', 'settings'],
    ]);
  });

  it.each([
    ['/', '/', true],
    ['/settings', '/', false],
    ['/programmes/prg-1/live', '/programmes', true],
    ['/programmes/', '/programmes', true],
    ['/programmes', '/programmes', true],
    ['/programmes-old', '/programmes', false],
    ['/quiz-display', '/quiz', false],
    ['/live', '/quick-timer', false],
  ])('%s marks %s active: %s', (path, target, active) => {
    expect(isNavItemActive(path, target)).toBe(active);
  });
});

describe('guest lock', () => {
  it.each([
    ['/collaboration', true],
    ['/collaboration/', true],
    ['/collaboration/inbox', true],
    ['/collaborations', false],
    ['/settings', false],
    ['/', false],
  ])('%s is locked in guest mode: %s', (path, locked) => {
    expect(isGuestLockedPath(path)).toBe(locked);
  });
});
