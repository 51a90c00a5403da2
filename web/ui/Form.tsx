// Form controls. Wrap a control in <Field> to give it a label, a hint and an
// error line: the control picks up the ids from the field, so the label and
// the texts are announced with it.

import {
  createContext,
  forwardRef,
  useContext,
  useId,
  useRef,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type LabelHTMLAttributes,
  type ReactNode,
  type SelectHTMLAttributes,
} from 'react';
import { cx } from './cx';

interface FieldIds {
  controlId: string;
  /** The id of the field's label (a radio group inside names itself with it). */
  labelId: string;
  describedBy: string | undefined;
  invalid: boolean;
}

const FieldContext = createContext<FieldIds | null>(null);

export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  /** Shown in red under the control; marks the control invalid. */
  error?: ReactNode;
  children: ReactNode;
  className?: string;
  /** Place the control beside the label instead of under it. */
  inline?: boolean;
  /** For groups (segmented controls): label the group instead of one input. */
  as?: 'label' | 'group';
}

export function Field({ label, hint, error, children, className, inline = false, as = 'label' }: FieldProps) {
  const base = useId();
  const controlId = `${base}-control`;
  const hintId = hint ? `${base}-hint` : undefined;
  const errorId = error ? `${base}-error` : undefined;
  const labelId = `${base}-label`;
  const describedBy = [hintId, errorId].filter(Boolean).join(' ') || undefined;
  const ids: FieldIds = { controlId, labelId, describedBy, invalid: !!error };
  const labelNode =
    as === 'label' ? (
      <Label htmlFor={controlId} id={labelId}>
        {label}
      </Label>
    ) : (
      <span id={labelId} className="text-sm font-medium text-fg">
        {label}
      </span>
    );
  const body = (
    <FieldContext.Provider value={ids}>
      {as === 'group' ? (
        <div role="group" aria-labelledby={labelId} aria-describedby={describedBy}>
          {children}
        </div>
      ) : (
        children
      )}
    </FieldContext.Provider>
  );
  return (
    <div className={cx(inline ? 'flex flex-wrap items-center justify-between gap-x-6 gap-y-2' : 'space-y-1.5', className)}>
      <div className={cx(inline && 'min-w-0 max-w-prose flex-1')}>
        {labelNode}
        {inline && hint && (
          <p id={hintId} className="mt-0.5 text-[13px] text-fg-muted">
            {hint}
          </p>
        )}
      </div>
      {body}
      {!inline && hint && (
        <p id={hintId} className="text-[13px] text-fg-muted">
          {hint}
        </p>
      )}
      {error && (
        <p id={errorId} role="alert" className={cx('text-[13px] font-medium text-danger-text', inline && 'basis-full')}>
          {error}
        </p>
      )}
    </div>
  );
}

export function Label({ className, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <label className={cx('block text-sm font-medium text-fg', className)} {...rest} />;
}

function useFieldIds(id: string | undefined, describedBy: string | undefined, invalid: boolean | undefined) {
  const field = useContext(FieldContext);
  return {
    id: id ?? field?.controlId,
    'aria-describedby': describedBy ?? field?.describedBy,
    'aria-invalid': invalid ?? field?.invalid ? true : undefined,
  };
}

export const controlClasses =
  'block w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg shadow-card ' +
  'placeholder:text-fg-subtle transition-colors hover:border-fg-subtle ' +
  'focus:border-accent focus:outline-none focus:ring-2 focus:ring-focus/40 ' +
  'disabled:cursor-not-allowed disabled:opacity-60 aria-[invalid=true]:border-danger';

export interface TextInputProps extends InputHTMLAttributes<HTMLInputElement> {
  invalid?: boolean;
}

export const TextInput = forwardRef<HTMLInputElement, TextInputProps>(function TextInput(
  { className, id, invalid, 'aria-describedby': describedBy, type = 'text', ...rest },
  ref,
) {
  const ids = useFieldIds(id, describedBy, invalid);
  return <input ref={ref} type={type} className={cx(controlClasses, 'h-9', className)} {...ids} {...rest} />;
});

export interface SelectOption {
  value: string | number;
  label: string;
}

export interface SelectProps extends SelectHTMLAttributes<HTMLSelectElement> {
  invalid?: boolean;
  /** Choices drawn before any `children` options. */
  options?: readonly SelectOption[];
}

export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select(
  { className, id, invalid, 'aria-describedby': describedBy, options, children, ...rest },
  ref,
) {
  const ids = useFieldIds(id, describedBy, invalid);
  return (
    <select ref={ref} className={cx(controlClasses, 'h-9 pr-8', className)} {...ids} {...rest}>
      {options?.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
      {children}
    </select>
  );
});

export interface ToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** Accessible name when the toggle is not inside a <Field>. */
  label?: string;
  disabled?: boolean;
  /** Words shown beside the switch. */
  onText?: string;
  offText?: string;
}

/** An on/off switch. */
export function Toggle({ checked, onChange, label, disabled, onText = 'On', offText = 'Off' }: ToggleProps) {
  const ids = useFieldIds(undefined, undefined, undefined);
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      id={ids.id}
      aria-describedby={ids['aria-describedby']}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className="group inline-flex items-center gap-2.5 rounded-full text-sm font-medium text-fg-muted focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus disabled:opacity-50"
    >
      <span
        className={cx(
          'relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors',
          checked ? 'bg-accent' : 'bg-surface-3 ring-1 ring-inset ring-line-strong',
        )}
      >
        <span
          className={cx(
            'inline-block h-4 w-4 rounded-full bg-white shadow transition-transform',
            checked ? 'translate-x-[18px]' : 'translate-x-0.5',
          )}
        />
      </span>
      <span aria-hidden="true">{checked ? onText : offText}</span>
    </button>
  );
}

export interface SegmentOption<T extends string> {
  value: T;
  label: string;
}

export interface SegmentedControlProps<T extends string> {
  value: T;
  options: ReadonlyArray<SegmentOption<T>>;
  onChange: (value: T) => void;
  /** Accessible name of the group when it is not inside a <Field as="group">. */
  label?: string;
  disabled?: boolean;
  size?: 'sm' | 'md';
}

/** A row of mutually exclusive choices (radio group), arrow keys move between them. */
export function SegmentedControl<T extends string>({ value, options, onChange, label, disabled, size = 'md' }: SegmentedControlProps<T>) {
  const refs = useRef<Array<HTMLButtonElement | null>>([]);
  // Inside a field the radio group is named by the field's label, so a screen
  // reader says "Appearance, radio group" and not just the choices.
  const field = useContext(FieldContext);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === 'ArrowRight' || event.key === 'ArrowDown' ? 1 : event.key === 'ArrowLeft' || event.key === 'ArrowUp' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const current = Math.max(0, options.findIndex((o) => o.value === value));
    const next = (current + step + options.length) % options.length;
    onChange(options[next].value);
    refs.current[next]?.focus();
  };
  return (
    <div
      role="radiogroup"
      aria-label={label}
      aria-labelledby={label ? undefined : field?.labelId}
      onKeyDown={onKeyDown}
      className="inline-flex max-w-full flex-wrap gap-0.5 rounded-lg border border-line bg-surface-2 p-0.5"
    >
      {options.map((option, index) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            ref={(el) => {
              refs.current[index] = el;
            }}
            type="button"
            role="radio"
            aria-checked={selected}
            tabIndex={selected ? 0 : -1}
            disabled={disabled}
            onClick={() => onChange(option.value)}
            className={cx(
              'rounded-md font-medium transition-colors focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-focus disabled:opacity-50',
              size === 'sm' ? 'h-7 px-2.5 text-[13px]' : 'h-8 px-3 text-sm',
              selected ? 'bg-surface text-fg shadow-card ring-1 ring-line' : 'text-fg-muted hover:text-fg',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

export type NoticeTone = 'info' | 'success' | 'warning' | 'danger';

const NOTICE_TONES: Record<NoticeTone, string> = {
  info: 'bg-accent-soft text-accent-text',
  success: 'bg-success-soft text-success-text',
  warning: 'bg-warning-soft text-warning-text',
  danger: 'bg-danger-soft text-danger-text',
};

/** A short coloured message line ("Settings restored", an error). */
export function Notice({ tone = 'info', children, className }: { tone?: NoticeTone; children: ReactNode; className?: string }) {
  return (
    <p role={tone === 'danger' ? 'alert' : 'status'} className={cx('rounded-md px-3 py-2 text-[13px] font-medium', NOTICE_TONES[tone], className)}>
      {children}
    </p>
  );
}
