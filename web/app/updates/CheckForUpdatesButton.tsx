// "Check for updates" near the bottom of the sidebar; only its icon shows in
// a collapsed sidebar.

import { useStore } from '../../stores/createStore';
import { manualCheckStore, startManualCheck } from '../../stores/updates/manualCheck';
import { cx, Icon } from '../../ui';

export function CheckForUpdatesButton({ collapsed }: { collapsed: boolean }) {
  const { checking } = useStore(manualCheckStore);
  return (
    <button
      type="button"
      title="Check for updates"
      aria-label={collapsed ? 'Check for updates' : undefined}
      aria-busy={checking || undefined}
      onClick={() => void startManualCheck()}
      className={cx(
        'mb-1 flex h-8 items-center gap-2 rounded-md text-xs font-medium text-fg-muted transition-colors hover:bg-surface-2 hover:text-fg',
        'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-[-2px] focus-visible:outline-focus',
        collapsed ? 'mx-auto w-9 justify-center' : 'w-full px-2',
      )}
    >
      <Icon name="refresh" size={16} className={cx('shrink-0', checking && 'animate-spin')} />
      {!collapsed && <span className="truncate">{checking ? 'Checking…' : 'Check for updates'}</span>}
    </button>
  );
}
