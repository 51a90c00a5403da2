import { defineConfig } from 'vitest/config';

// Unit tests: pure modules and stores, in a simulated DOM.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  test: {
    environment: 'jsdom',
    include: ['{app,routes,stores,canvases,collaboration,import,reports,platform,ui,formats}/**/*.test.{ts,tsx}'],
  },
});
