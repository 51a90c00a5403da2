// The web UI's start in every window (loaded by main.tsx): migrate legacy
// storage keys before any store is used, apply the theme, then start the
// router.

import { RouterProvider } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { dropStateAndReload, watchDataCleared } from '../stores/dataReset';
import { migrateLegacyKeys } from '../stores/storage';
import { startTheme } from '../stores/theme';
import { createAppRouter } from './router';

// When the app's code began to run, beside the page's own timings (the
// start-up bench and the real-app checks read it).
const APP_START_MARK = 'tavrelin:app-start';
if (typeof performance.mark === 'function') performance.mark(APP_START_MARK);

migrateLegacyKeys();
startTheme();
// Another window cleared the local data: drop everything this one holds.
watchDataCleared(() => dropStateAndReload());

const router = createAppRouter();

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <RouterProvider router={router} />
    </StrictMode>,
  );
}
