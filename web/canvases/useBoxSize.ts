// The size of an element's box, kept current with a ResizeObserver. The
// stage canvases size everything from it, so a preview and a full screen
// show the same composition.

import { useLayoutEffect, useState, type RefObject } from 'react';
import type { CanvasBox } from './stageLayout';

export function useBoxSize(ref: RefObject<HTMLElement | null>): CanvasBox {
  const [box, setBox] = useState<CanvasBox>({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => {
      const rect = element.getBoundingClientRect();
      setBox((prev) => (prev.width === rect.width && prev.height === rect.height ? prev : { width: rect.width, height: rect.height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', measure);
      return () => window.removeEventListener('resize', measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return box;
}
