// Entry of the web UI in every window: migrate legacy storage keys before any
// store is used, apply the theme, then start the router.

import '../ui/theme.css';
import { RouterProvider } from '@tanstack/react-router';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { dropStateAndReload, watchDataCleared } from '../stores/dataReset';
import { migrateLegacyKeys } from '../stores/storage';
import { startTheme } from '../stores/theme';
import { createAppRouter } from './router';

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
