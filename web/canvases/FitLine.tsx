// One line of text (a countdown) that never runs out of its box: drawn at the
// font size its styles give, and scaled down, never up, when it would be
// wider than the space it has. The space is the given width, or the width of
// the line's own block (stretched to its container) when none is given.

import { useLayoutEffect, useRef, useState, type CSSProperties, type HTMLAttributes } from 'react';
import { fitScale } from './fitScale';

export interface FitLineProps extends Omit<HTMLAttributes<HTMLDivElement>, 'children'> {
  text: string;
  /** Width in pixels the line may take; the block's own width when absent. */
  width?: number;
  /** Styles of the text itself (font, colour, spacing). */
  textStyle?: CSSProperties;
  textClassName?: string;
}

export function FitLine({ text, width, textStyle, textClassName, style, ...rest }: FitLineProps) {
  const outer = useRef<HTMLDivElement>(null);
  const inner = useRef<HTMLSpanElement>(null);
  const [scale, setScale] = useState(1);
  const [, setResized] = useState(0);

  // Measured after every render (the text changes each second) and when the
  // block is resized without a render (the window or a sidebar changes size).
  useLayoutEffect(() => {
    const box = outer.current;
    const line = inner.current;
    if (!box || !line) return;
    const available = box.clientWidth;
    const drawn = line.getBoundingClientRect().width;
    const next = fitScale(available, drawn, scale);
    if (next !== scale) setScale(next);
  });
  useLayoutEffect(() => {
    const box = outer.current;
    if (!box || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => setResized((n) => n + 1));
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  return (
    <div
      ref={outer}
      data-fit-scale={scale.toFixed(3)}
      style={{ ...style, width: width ?? '100%', maxWidth: '100%', boxSizing: 'border-box' }}
      {...rest}
    >
      <span ref={inner} className={textClassName} style={{ ...textStyle, display: 'inline-block', whiteSpace: 'nowrap', fontSize: `${scale}em` }}>
        {text}
      </span>
    </div>
  );
}
