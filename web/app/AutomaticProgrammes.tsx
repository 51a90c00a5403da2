// Mounted by the shell: checks for programmes to start or stop automatically
// at once, every second and whenever the window becomes visible, and shows
// what it did as dismissible notices.

import { Link } from '@tanstack/react-router';
import { useEffect } from 'react';
import { automaticNotices, dismissAutomaticNotice, runAutomaticCheck } from '../stores/live/automatic';
import { useStore } from '../stores/createStore';
import { buttonClasses } from '../ui';

function safeCheck(): void {
  try {
    runAutomaticCheck();
  } catch (error) {
    console.error('[Tavrelin] automatic programme check failed', error);
  }
}

export function AutomaticProgrammes() {
  const notices = useStore(automaticNotices);
  useEffect(() => {
    safeCheck();
    const id = window.setInterval(safeCheck, 1000);
    const onVisible = () => {
      if (document.visibilityState === 'visible') safeCheck();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(id);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, []);
  if (notices.length === 0) return null;
  return (
    <div className="fixed bottom-4 right-4 z-40 flex w-[22rem] max-w-[calc(100vw-2rem)] flex-col gap-2">
      {notices.map((notice) => (
        <section key={notice.id} role="status" aria-label={notice.title} className="rounded-lg border border-line bg-surface p-4 shadow-lg" data-testid="automatic-notice">
          <p className="text-sm font-semibold text-fg">{notice.title}</p>
          <p className="mt-1 text-[13px] text-fg-muted">{notice.message}</p>
          <div className="mt-3 flex gap-2">
            <Link to="/programmes/$programmeId" params={{ programmeId: notice.programmeId }} className={buttonClasses('secondary', 'sm')}>
              Open programme
            </Link>
            <button type="button" className={buttonClasses('ghost', 'sm')} onClick={() => dismissAutomaticNotice(notice.id)}>
              Dismiss
            </button>
          </div>
        </section>
      ))}
    </div>
  );
}
