import { Link, useRouterState } from '@tanstack/react-router';
import { useState, useSyncExternalStore } from 'react';
import { accountStore } from '../stores/account';
import { useStore } from '../stores/createStore';
import { cx, Icon, IconButton } from '../ui';
import { LockedFeatureDialog, lockedTooltip } from './account/GuestLock';
import { GUEST_LOCKED_TARGETS, isNavItemActive, NAV_ITEMS } from './navigation';
import { SIDEBAR_STATUS } from './shellSlots';
import { setSidebarCollapsed, sidebarCollapsedStore } from './sidebarState';
import { APP_VERSION } from './version';
import { CheckForUpdatesButton } from './updates/CheckForUpdatesButton';
import { NavBadge } from './navBadges';

/** Below this width (a small window, or 200 % zoom) the sidebar shows only icons. */
const NARROW_QUERY = '(max-width: 767px)';

const narrowQuery = (): MediaQueryList | null => (typeof window.matchMedia === 'function' ? window.matchMedia(NARROW_QUERY) : null);

function subscribeNarrow(onChange: () => void): () => void {
  const query = narrowQuery();
  query?.addEventListener('change', onChange);
  return () => query?.removeEventListener('change', onChange);
}
const isNarrow = () => narrowQuery()?.matches ?? false;

export function Sidebar() {
  const narrow = useSyncExternalStore(subscribeNarrow, isNarrow, () => false);
  const chosen = useStore(sidebarCollapsedStore);
  // The operator's choice is kept; a narrow window only overrides it while narrow.
  const collapsed = chosen || narrow;
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const account = useStore(accountStore);
  const [lockedLabel, setLockedLabel] = useState<string | null>(null);

  return (
    <aside
      className={cx(
        'flex h-full shrink-0 flex-col border-r border-line bg-surface transition-[width] duration-150',
        collapsed ? 'w-[68px]' : 'w-[232px]',
      )}
      aria-label="Sidebar"
    >
      <div className={cx('flex h-16 items-center border-b border-line', collapsed ? 'justify-center px-2' : 'justify-between pl-5 pr-3')}>
        {!collapsed && (
          <Link to="/" className="flex items-center gap-2.5 rounded-md focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus">
            <BrandMark />
            <span className="text-[15px] font-semibold tracking-tight text-fg">Tavrelin</span>
          </Link>
        )}
        {narrow ? (
          <BrandMark />
        ) : (
          <IconButton
            size="sm"
            label={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
            icon={collapsed ? 'chevron-right' : 'chevron-left'}
            aria-expanded={!collapsed}
            onClick={() => setSidebarCollapsed(!collapsed)}
          />
        )}
      </div>

      <nav aria-label="Main" className="flex-1 overflow-y-auto px-3 py-3">
        <ul className="space-y-0.5">
          {NAV_ITEMS.map((item) => {
            const active = isNavItemActive(pathname, item.to);
            if (account.mode === 'guest' && GUEST_LOCKED_TARGETS.includes(item.to)) {
              const tip = lockedTooltip(item.label, account.session !== null);
              return (
                <li key={item.to}>
                  <button
                    type="button"
                    data-tour={item.tour}
                    title={tip}
                    aria-label={collapsed ? `${item.label} (locked)` : undefined}
                    aria-haspopup="dialog"
                    onClick={() => setLockedLabel(item.label)}
                    className={cx(
                      'flex h-9 w-full items-center gap-3 rounded-md text-sm font-medium text-fg-subtle transition-colors hover:bg-surface-2',
                      'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-[-2px] focus-visible:outline-focus',
                      collapsed ? 'justify-center px-0' : 'px-3',
                    )}
                  >
                    <Icon name={item.icon} size={18} className="shrink-0" />
                    {!collapsed && <span className="truncate">{item.label}</span>}
                    {!collapsed && <Icon name="lock" size={14} className="ml-auto shrink-0" />}
                    {!collapsed && <span className="sr-only">(locked)</span>}
                  </button>
                </li>
              );
            }
            return (
              <li key={item.to}>
                <Link
                  to={item.to}
                  data-tour={item.tour}
                  aria-current={active ? 'page' : undefined}
                  title={collapsed ? item.label : undefined}
                  aria-label={collapsed ? item.label : undefined}
                  className={cx(
                    'flex h-9 items-center gap-3 rounded-md text-sm font-medium transition-colors',
                    'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-[-2px] focus-visible:outline-focus',
                    collapsed ? 'justify-center px-0' : 'px-3',
                    active ? 'bg-accent-soft text-accent-text' : 'text-fg-muted hover:bg-surface-2 hover:text-fg',
                  )}
                >
                  <Icon name={item.icon} size={18} className="shrink-0" />
                  {!collapsed && <span className="truncate">{item.label}</span>}
                  <NavBadge to={item.to} collapsed={collapsed} />
                </Link>
              </li>
            );
          })}
        </ul>
      </nav>

      {SIDEBAR_STATUS.map((Status, index) => (
        <Status key={index} collapsed={collapsed} />
      ))}

      <LockedFeatureDialog label={lockedLabel} onClose={() => setLockedLabel(null)} />

      <footer className={cx('border-t border-line py-3 text-xs text-fg-subtle', collapsed ? 'px-2 text-center' : 'px-3')}>
        <CheckForUpdatesButton collapsed={collapsed} />
        <span className={collapsed ? undefined : 'px-2'}>{collapsed ? `v${APP_VERSION}` : `Tavrelin ${APP_VERSION}`}</span>
      </footer>
    </aside>
  );
}

function BrandMark() {
  return (
    <span aria-hidden="true" className="flex h-7 w-7 items-center justify-center rounded-lg bg-accent text-accent-fg shadow-card">
      <Icon name="timer" size={16} />
    </span>
  );
}
