import type { ReactNode } from 'react';
import { cx } from './cx';
import { Icon, type IconName } from './icons';

export interface EmptyStateProps {
  title?: string;
  children?: ReactNode;
  icon?: IconName;
  action?: ReactNode;
  className?: string;
}

/** What a list or page shows when there is nothing in it yet. */
export function EmptyState({ title, children, icon, action, className }: EmptyStateProps) {
  return (
    <div className={cx('flex flex-col items-center rounded-lg border border-dashed border-line-strong px-6 py-8 text-center', className)}>
      {icon && (
        <span className="mb-3 flex h-10 w-10 items-center justify-center rounded-full bg-surface-2 text-fg-subtle">
          <Icon name={icon} size={20} />
        </span>
      )}
      {title && <p className="text-sm font-semibold text-fg">{title}</p>}
      {children && <div className={cx('text-sm text-fg-muted', title && 'mt-1')}>{children}</div>}
      {action && <div className="mt-4">{action}</div>}
    </div>
  );
}
