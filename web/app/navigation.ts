import type { IconName } from '../ui/icons';

export interface NavItem {
  label: string;
  to: string;
  /** Anchor the guided tour points at. */
  tour: string;
  icon: IconName;
}

const item = (label: string, to: string, icon: IconName): NavItem => ({
  label,
  to,
  tour: to === '/' ? 'home' : to.slice(1),
  icon,
});

export const NAV_ITEMS: readonly NavItem[] = [
  item('Home', '/', 'home'),
  item('Quick Timer', '/quick-timer', 'timer'),
  item('Rooms', '/rooms', 'rooms'),
  item('Quiz', '/quiz', 'quiz'),
  item('Programmes', '/programmes', 'programmes'),
  item('Templates', '/templates', 'templates'),
  item('Collaboration', '/collaboration', 'collaboration'),
  item('Outputs', '/outputs', 'outputs'),
  item('Activity', '/activity', 'activity'),
  item('Reports', '/reports', 'reports'),
  item('Help & FAQ', '/help', 'help'),
  item('Settings', '/settings', 'settings'),
];

/** An item is active on its own path and, except Home, on every path below it. */
export function isNavItemActive(pathname: string, target: string): boolean {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  if (path === target) return true;
  return target !== '/' && path.startsWith(`${target}/`);
}

/** Items that need an account: locked in guest mode. */
export const GUEST_LOCKED_TARGETS: readonly string[] = ['/collaboration'];

/** Whether the address belongs to a feature that guest mode locks. */
export const isGuestLockedPath = (pathname: string) => GUEST_LOCKED_TARGETS.some((target) => isNavItemActive(pathname, target));
