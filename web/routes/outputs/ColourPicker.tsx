// A colour field for output settings. While the operator drags in the native
// picker, the swatch follows at once but the outputs state (which travels to
// every window, media included) is sent at most once per frame, with the
// latest colour; the final colour is always sent.

import { useEffect, useRef, useState } from 'react';
import { createFrameCoalescer } from '../../stores/frameCoalescer';

export function ColourPicker({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  const [draft, setDraft] = useState(value);
  const send = useRef(onChange);
  send.current = onChange;
  const [coalescer] = useState(() => createFrameCoalescer<string>((colour) => send.current(colour)));

  useEffect(() => setDraft(value), [value]);
  // Closing the dialog mid-drag still delivers the last colour.
  useEffect(() => () => coalescer.flush(), [coalescer]);

  return (
    <label className="flex flex-col items-start gap-1 text-sm font-medium text-fg">
      {label}
      <input
        type="color"
        value={draft}
        onChange={(e) => {
          setDraft(e.target.value);
          coalescer.push(e.target.value);
        }}
        onBlur={() => coalescer.flush()}
        className="h-9 w-16 cursor-pointer rounded-md border border-line-strong bg-surface p-0.5"
      />
      <span className="font-mono text-[12px] text-fg-muted">{draft.toUpperCase()}</span>
    </label>
  );
}
