import { forwardRef, useEffect, useState, type InputHTMLAttributes } from 'react';
import { formatDurationClock } from '../formats/duration';
import { TextInput } from './Form';

export interface DurationInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onBlur' | 'onKeyDown'> {
  /** The stored duration in seconds, shown as a duration clock. */
  seconds: number;
  /**
   * Called with the typed text when the field is left or Enter is pressed.
   * Answer false to put the stored value back into the field.
   */
  onCommit: (text: string) => boolean;
  invalid?: boolean;
  /** Classes of the wrapper that sizes the field (default: 7rem wide). */
  className?: string;
}

/**
 * A duration field: shows the stored value as MM:SS or H:MM:SS, lets the
 * operator type freely, and hands the text over on leaving or Enter. Escape
 * abandons the edit.
 */
export const DurationInput = forwardRef<HTMLInputElement, DurationInputProps>(function DurationInput(
  { seconds, onCommit, className, ...rest },
  ref,
) {
  const shown = formatDurationClock(seconds);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);

  const commit = () => {
    if (text === shown) return;
    if (!onCommit(text)) setText(shown);
  };

  return (
    <span className={className ?? 'inline-block w-28'}>
      <TextInput
        ref={ref}
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        className="font-mono tabular-nums"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            commit();
          } else if (event.key === 'Escape') {
            setText(shown);
          }
        }}
        {...rest}
      />
    </span>
  );
});
