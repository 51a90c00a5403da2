import { Link, useRouter } from '@tanstack/react-router';
import { useEffect } from 'react';
import { Button, buttonClasses } from '../ui';
import { ERROR_TITLE, NOT_FOUND_TITLE } from './routeTable';

function StatusLayout({ code, title, text, children }: { code?: string; title: string; text: string; children: React.ReactNode }) {
  return (
    <div className="flex min-h-full items-center justify-center px-6 py-16">
      <div className="max-w-md text-center">
        {code && <p className="text-6xl font-semibold tracking-tight text-accent-text">{code}</p>}
        <h1 className="mt-3 text-2xl font-semibold tracking-tight text-fg">{title}</h1>
        <p className="mt-2 text-sm text-fg-muted">{text}</p>
        <div className="mt-6 flex items-center justify-center gap-3">{children}</div>
      </div>
    </div>
  );
}

/** Shown for any address that no screen answers. */
export function NotFoundPage() {
  useEffect(() => {
    document.title = NOT_FOUND_TITLE;
  }, []);
  return (
    <StatusLayout code="404" title="Page not found" text="The page you're looking for doesn't exist or has been moved.">
      <Link to="/" className={buttonClasses('primary')}>
        Go home
      </Link>
    </StatusLayout>
  );
}

/** Shown when a page throws while rendering (or its bundle fails to load). */
export function RenderErrorPage({ error, reset }: { error: unknown; reset: () => void }) {
  const router = useRouter();
  useEffect(() => {
    console.error('[Tavrelin] page failed to render', error);
    document.title = ERROR_TITLE;
  }, [error]);
  return (
    <StatusLayout title="This page didn't load" text="Something went wrong on our end. You can try refreshing or head back home.">
      <Button
        variant="primary"
        onClick={() => {
          reset();
          void router.invalidate();
        }}
      >
        Try again
      </Button>
      <Link to="/" className={buttonClasses('secondary')} onClick={() => reset()}>
        Go home
      </Link>
    </StatusLayout>
  );
}
