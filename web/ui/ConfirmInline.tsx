import { useEffect, useRef, type ReactNode } from 'react';
import { Button, type ButtonVariant } from './Button';

export interface ConfirmInlineProps {
  /** The question, e.g. `Delete "Welcome"?` */
  message: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
  tone?: 'danger' | 'default';
}

/**
 * A small confirmation shown in place of the control that asked for it:
 * focus lands on Cancel, Escape cancels.
 */
export function ConfirmInline({ message, confirmLabel, cancelLabel = 'Cancel', onConfirm, onCancel, tone = 'danger' }: ConfirmInlineProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  const variant: ButtonVariant = tone === 'danger' ? 'danger' : 'primary';
  return (
    <div
      role="group"
      aria-label="Confirm"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onCancel();
        }
      }}
      className="flex flex-wrap items-center gap-2 rounded-lg border border-line bg-surface-2 px-3 py-2"
    >
      <span className="mr-1 text-sm text-fg">{message}</span>
      <Button ref={cancel} size="sm" variant="secondary" onClick={onCancel}>
        {cancelLabel}
      </Button>
      <Button size="sm" variant={variant} onClick={onConfirm}>
        {confirmLabel}
      </Button>
    </div>
  );
}
