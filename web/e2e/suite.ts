// One served UI and one Chromium per test file: call at the top of a
// browser test file and read `origin` and `browser` inside the tests.

import { mkdirSync } from 'node:fs';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { launchChromium, SCREENSHOT_DIR, serveDist, type StaticServer } from './harness';

export interface BrowserSuite {
  readonly origin: string;
  readonly browser: Browser;
}

export function browserSuite(): BrowserSuite {
  let server: StaticServer | null = null;
  let browser: Browser | null = null;
  beforeAll(async () => {
    server = await serveDist();
    browser = await launchChromium();
    mkdirSync(SCREENSHOT_DIR, { recursive: true });
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    get origin() {
      if (!server) throw new Error('The browser suite has not started.');
      return server.origin;
    },
    get browser() {
      if (!browser) throw new Error('The browser suite has not started.');
      return browser;
    },
  };
}
