// Counts shown on navigation items: the Collaboration item carries the
// number of unanswered messages and requests in the media inbox.

import { useStore } from '../stores/createStore';
import { inboxCount, mediaInbox } from '../stores/collaboration/mediaInbox';

export function NavBadge({ to, collapsed }: { to: string; collapsed: boolean }) {
  if (to !== '/collaboration') return null;
  return <InboxBadge collapsed={collapsed} />;
}

function InboxBadge({ collapsed }: { collapsed: boolean }) {
  const count = useStore(mediaInbox, inboxCount);
  if (count <= 0) return null;
  if (collapsed) return <span data-testid="collaboration-badge" aria-hidden="true" className="-ml-2 -mt-4 h-2 w-2 shrink-0 rounded-full bg-accent" />;
  return (
    <span data-testid="collaboration-badge" className="ml-auto rounded-full bg-accent px-1.5 text-[11px] font-semibold leading-5 text-accent-fg">
      {count}
      <span className="sr-only"> waiting</span>
    </span>
  );
}
