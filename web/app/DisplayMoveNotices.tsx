// Tells the operator when the host moved a display window because its
// monitor was unplugged or came back. Shown over every operator page until
// dismissed; announced politely to screen readers.

import { useStore } from '../stores/createStore';
import { dismissDisplayMove, displayMovesStore } from '../stores/displayMoves';
import { Button, Notice } from '../ui';

export function DisplayMoveNotices() {
  const notices = useStore(displayMovesStore);
  if (notices.length === 0) return null;
  return (
    <div className="fixed bottom-4 right-4 z-50 flex w-[min(28rem,calc(100vw-2rem))] flex-col gap-2" aria-label="Display notices" role="region">
      {notices.map((notice) => (
        <div key={notice.id} className="flex items-start gap-2 rounded-lg border border-line bg-surface p-2 shadow-lg" data-testid="display-move-notice">
          <Notice tone={notice.reason === 'monitor-lost' ? 'warning' : 'success'} className="flex-1">
            {notice.text}
          </Notice>
          <Button size="sm" variant="ghost" onClick={() => dismissDisplayMove(notice.id)}>
            Dismiss
          </Button>
        </div>
      ))}
    </div>
  );
}
