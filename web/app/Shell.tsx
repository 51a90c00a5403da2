import { useRouterState } from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { accountStore } from '../stores/account';
import { useStore } from '../stores/createStore';
import { GuestLockedPage } from './account/GuestLock';
import { isGuestLockedPath } from './navigation';
import { SHELL_SERVICES } from './shellSlots';
import { Sidebar } from './Sidebar';

/** The frame of every operator page: sidebar, the page, and the shell services. */
export function Shell({ children }: { children: ReactNode }) {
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
