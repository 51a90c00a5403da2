// Keeps the screen awake while a display page is shown. Asks for a lock when
// the page mounts or becomes visible again and none is held, forgets it when
// the platform releases it, releases it on unmount. Every failure is ignored:
// a display without a lock keeps working.

import { useEffect } from 'react';

interface WakeLockSentinelLike {
  released?: boolean;
  release(): Promise<void>;
  addEventListener(type: 'release', listener: () => void): void;
}

interface WakeLockLike {
  request(type: 'screen'): Promise<WakeLockSentinelLike>;
}

export function useWakeLock(): void {
  useEffect(() => {
    const wakeLock = (navigator as Navigator & { wakeLock?: WakeLockLike }).wakeLock;
    if (!wakeLock || typeof wakeLock.request !== 'function') return undefined;
    let sentinel: WakeLockSentinelLike | null = null;
    let requesting = false;
    let active = true;

    const request = () => {
      if (!active || sentinel || requesting || document.visibilityState !== 'visible') return;
      requesting = true;
      wakeLock
        .request('screen')
        .then((lock) => {
          requesting = false;
          if (!active) {
            lock.release().catch(() => undefined);
            return;
          }
          sentinel = lock;
          lock.addEventListener('release', () => {
            if (sentinel === lock) sentinel = null;
          });
        })
        .catch(() => {
          requesting = false;
        });
    };

    const onVisibility = () => {
      if (document.visibilityState === 'visible') request();
    };
    request();
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      active = false;
      document.removeEventListener('visibilitychange', onVisibility);
      const held = sentinel;
      sentinel = null;
      held?.release().catch(() => undefined);
    };
  }, []);
}
