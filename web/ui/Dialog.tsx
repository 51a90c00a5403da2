// A modal dialog drawn in a portal over a dimmed page. Focus moves into the
// dialog, Tab stays inside it, and returns to where it was on close. Whether
// Escape or a click outside closes it is the caller's choice: dialogs that
// must be answered pass neither `onDismiss`.

import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from './cx';
import { wrapTabFocus } from './wrapTabFocus';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface DialogProps {
  open: boolean;
  title: ReactNode;
  /** Optional text under the title; becomes the dialog's description. */
  description?: ReactNode;
  children?: ReactNode;
  /** Buttons, right-aligned at the bottom. */
  footer?: ReactNode;
  /** Called on Escape or a click outside; leave out for dialogs that must be answered. */
  onDismiss?: () => void;
  closeOnEscape?: boolean;
  closeOnOutsideClick?: boolean;
  /** Role "alertdialog" for confirmations and warnings. */
  alert?: boolean;
  size?: 'sm' | 'md' | 'lg';
  /** Where focus goes first; the first focusable element otherwise. */
  initialFocus?: React.RefObject<HTMLElement | null>;
}

const WIDTHS = { sm: 'max-w-sm', md: 'max-w-lg', lg: 'max-w-2xl' };

export function Dialog(props: DialogProps) {
  if (!props.open || typeof document === 'undefined') return null;
  return createPortal(<DialogPanel {...props} />, document.body);
}

function DialogPanel({
  title,
  description,
  children,
  footer,
  onDismiss,
  closeOnEscape = true,
  closeOnOutsideClick = true,
  alert = false,
  size = 'md',
  initialFocus,
}: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const target = initialFocus?.current ?? panel.current?.querySelector<HTMLElement>(FOCUSABLE) ?? panel.current;
    target?.focus();
    return () => {
      if (previous && typeof previous.focus === 'function' && document.contains(previous)) previous.focus();
    };
  }, [initialFocus]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      if (closeOnEscape && onDismiss) onDismiss();
      return;
    }
    if (event.key !== 'Tab' || !panel.current) return;
    const items = Array.from(panel.current.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.offsetParent !== null || el === document.activeElement);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    wrapTabFocus(event, items, panel.current);
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center overflow-y-auto bg-black/50 p-4"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && closeOnOutsideClick && onDismiss) onDismiss();
      }}
      data-testid="dialog-backdrop"
    >
      <div
        ref={panel}
        role={alert ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className={cx('w-full rounded-xl border border-line bg-surface text-fg shadow-pop', WIDTHS[size])}
      >
        <div className="px-6 pt-5">
          <h2 id={titleId} className="text-lg font-semibold tracking-tight">
            {title}
          </h2>
          {description && (
            <div id={descriptionId} className="mt-1.5 text-sm text-fg-muted">
              {description}
            </div>
          )}
        </div>
        {children && <div className="px-6 pt-4">{children}</div>}
        {footer ? <div className="mt-5 flex flex-wrap items-center justify-end gap-2 border-t border-line px-6 py-4">{footer}</div> : <div className="pb-5" />}
      </div>
    </div>
  );
}
