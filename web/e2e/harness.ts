// Shared set-up for browser tests: serves the built UI (web/dist) on a free
// loopback port with the same index fallback as the desktop host, and starts
// Debian's Chromium through playwright-core.

import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

/** The built UI to serve; TAVRELIN_WEB_DIST points a run at another build. */
export const DIST_DIR = process.env.TAVRELIN_WEB_DIST ? resolve(process.env.TAVRELIN_WEB_DIST) : resolve(__dirname, '..', 'dist');
export const CHROMIUM_PATH = process.env.TAVRELIN_CHROMIUM ?? '/usr/bin/chromium';

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.csv': 'text/csv; charset=utf-8',
  '.xlsx': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
};

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

/** Serves web/dist; unknown paths get index.html so client routes load directly. */
export async function serveDist(root = DIST_DIR): Promise<StaticServer> {
  if (!existsSync(join(root, 'index.html'))) throw new Error(`No built UI at ${root}: run "npm run build" first.`);
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    const requested = normalize(join(root, decodeURIComponent(url.pathname)));
    const inside = requested.startsWith(root + sep);
    const file = inside && existsSync(requested) && statSync(requested).isFile() ? requested : join(root, 'index.html');
    res.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((ok) => server.close(() => ok())),
  };
}

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
}

export interface OpenPagesOptions {
  /**
   * Let the guided tour open on first start. Off by default: a fresh profile
   * would otherwise show the tour over every page under test.
   */
  showTour?: boolean;
}

/** A fresh profile (own local storage) with one or more pages on the same origin. */
export async function openPages(
  browser: Browser,
  count = 1,
  viewport = { width: 1280, height: 800 },
  options: OpenPagesOptions = {},
): Promise<{ context: BrowserContext; pages: Page[] }> {
  const context = await browser.newContext({ viewport, locale: 'en-GB', timezoneId: 'Europe/London', acceptDownloads: true });
  if (!options.showTour) {
    await context.addInitScript(() => {
      try {
        if (window.localStorage.getItem('tavrelin.tour.v1') === null) window.localStorage.setItem('tavrelin.tour.v1', 'complete');
      } catch {
        /* no storage on this page */
      }
    });
  }
  const pages: Page[] = [];
  for (let i = 0; i < count; i += 1) pages.push(await context.newPage());
  return { context, pages };
}

/** Where tests may leave screenshots for a person to look at. */
export const SCREENSHOT_DIR = resolve(__dirname, '..', 'test-results', 'screenshots');
