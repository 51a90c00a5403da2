import { defineConfig } from 'vitest/config';
import { APP_VERSION_DEFINE } from './vite.config';

// Unit tests: pure modules and stores, in a simulated DOM.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  define: APP_VERSION_DEFINE,
  test: {
    environment: 'jsdom',
    include: ['{app,routes,stores,canvases,collaboration,control,import,reports,platform,ui,formats,propresenter}/**/*.test.{ts,tsx}'],
  },
});
