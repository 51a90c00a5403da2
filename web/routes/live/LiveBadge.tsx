// The status badge of the live consoles: a dot and a word, red while live,
// the dot pulsing while the countdown runs.

import { cx } from '../../ui';

export function LiveBadge({ label, live, pulse }: { label: string; live: boolean; pulse: boolean }) {
  return (
    <span
      className={cx(
        'inline-flex items-center gap-1.5 rounded-full px-2.5 py-1 text-xs font-semibold uppercase tracking-wider',
        live ? 'bg-danger-soft text-danger-text' : 'bg-surface-3 text-fg-muted',
      )}
      data-testid="live-badge"
    >
      <span className={cx('h-2 w-2 rounded-full', live ? 'bg-danger' : 'bg-fg-subtle', pulse && 'animate-pulse')} aria-hidden="true" />
      {label}
    </span>
  );
}
