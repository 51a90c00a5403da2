// Whether a display window with this label is open, as the desktop host
// lists its windows. The host announces no window closing to the page, so
// the list is read when the screen opens, every few seconds while it is
// visible, and at once after this screen opened or closed a window.

import { useCallback, useEffect, useRef, useState } from 'react';
import { isInsideHost } from '../../platform/native';
import { nativeWindowOps } from '../../stores/outputsWindows';

const EVERY_MS = 1500;

export function useDisplayWindowOpen(label: string, listLabels: () => Promise<string[]> = nativeWindowOps.listWindowLabels): { open: boolean; refresh: () => void } {
  const [open, setOpen] = useState(false);
  const mounted = useRef(true);
  const refresh = useCallback(() => {
    if (!isInsideHost()) return;
    listLabels().then(
      (labels) => {
        if (mounted.current) setOpen(labels.includes(label));
      },
      () => undefined,
    );
  }, [label, listLabels]);
  useEffect(() => {
    mounted.current = true;
    refresh();
    const timer = window.setInterval(() => {
      if (!document.hidden) refresh();
    }, EVERY_MS);
    return () => {
      mounted.current = false;
      window.clearInterval(timer);
    };
  }, [refresh]);
  return { open, refresh };
}
