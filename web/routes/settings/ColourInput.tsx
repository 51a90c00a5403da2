import { useEffect, useRef, useState } from 'react';
import { isHexColour } from '../../stores/settingsModel';
import { cx } from '../../ui';

export interface ColourInputProps {
  value: string;
  fallback: string;
  label: string;
  onCommit: (colour: string) => void;
  id?: string;
  className?: string;
}

/**
 * A colour swatch with the native picker. The swatch follows the pointer
 * while choosing; the colour is stored once, when the picker closes.
 */
export function ColourInput({ value, fallback, label, onCommit, id, className }: ColourInputProps) {
  const shown = isHexColour(value) ? value.toLowerCase() : fallback;
  const [draft, setDraft] = useState(shown);
  const input = useRef<HTMLInputElement>(null);
  const commit = useRef(onCommit);
  commit.current = onCommit;

  useEffect(() => setDraft(shown), [shown]);

  useEffect(() => {
    const element = input.current;
    if (!element) return;
    const onChange = () => {
      if (element.value.toLowerCase() !== shown) commit.current(element.value);
    };
    element.addEventListener('change', onChange);
    return () => element.removeEventListener('change', onChange);
  }, [shown]);

  return (
    <span className={cx('inline-flex items-center gap-2', className)}>
      <input
        ref={input}
        id={id}
        type="color"
        aria-label={label}
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        className="h-9 w-12 cursor-pointer rounded-md border border-line-strong bg-surface p-1 focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus"
      />
      <code className="font-mono text-[13px] uppercase text-fg-muted">{draft}</code>
    </span>
  );
}
