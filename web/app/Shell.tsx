import type { ReactNode } from 'react';
import { SHELL_SERVICES } from './shellSlots';
import { Sidebar } from './Sidebar';

/** The frame of every operator page: sidebar, the page, and the shell services. */
export function Shell({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full min-h-0 bg-app">
      <Sidebar />
      <main id="main" className="min-w-0 flex-1 overflow-y-auto">
        {children}
      </main>
      {SHELL_SERVICES.map((Service, index) => (
        <Service key={index} />
      ))}
    </div>
  );
}
