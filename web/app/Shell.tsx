import { useRouterState } from '@tanstack/react-router';
import { useEffect, useRef, type ReactNode } from 'react';
import { restoreLostFocusSoon } from '../ui';
import { accountStore } from '../stores/account';
import { useStore } from '../stores/createStore';
import { GuestLockedPage } from './account/GuestLock';
import { isGuestLockedPath } from './navigation';
import { SHELL_SERVICES } from './shellSlots';
import { Sidebar } from './Sidebar';

/** After a page change that took the focused control away, focus the new page's heading. */
function usePageChangeFocus(): void {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    restoreLostFocusSoon();
  }, [pathname]);
}

/** The frame of every operator page: sidebar, the page, and the shell services. */
export function Shell({ children }: { children: ReactNode }) {
  usePageChangeFocus();
  const { mode } = useStore(accountStore);
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const locked = mode === 'guest' && isGuestLockedPath(pathname);
  return (
    <div className="flex h-full min-h-0 bg-app">
      <Sidebar />
      <main id="main" className="min-w-0 flex-1 overflow-y-auto">
        {locked ? <GuestLockedPage /> : children}
      </main>
      {SHELL_SERVICES.map((Service, index) => (
        <Service key={index} />
      ))}
    </div>
  );
}
