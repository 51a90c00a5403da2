// What the Chromium benches share: the built UI served on loopback, one
// headless Chromium, the median and slowest of a set of runs, and the load
// average the figures were taken at (the machine is shared, so a figure
// without its load says little).

import os from 'node:os';
import type { Browser } from 'playwright-core';
import { launchChromium, serveDist } from '../web/e2e/harness';

export interface ServedChromium {
  browser: Browser;
  /** Where the built UI is served, e.g. "http://127.0.0.1:41234". */
  origin: string;
}

/**
 * Serves the built UI (`distDir`, or web/dist), starts Chromium, runs the
 * bench and closes both; a failure is printed and ends the process with 1.
 */
export function runChromiumBench(bench: (served: ServedChromium) => Promise<void>, distDir?: string): void {
  const run = async () => {
    const server = await serveDist(distDir);
    try {
      const browser = await launchChromium();
      try {
        await bench({ browser, origin: server.origin });
      } finally {
        await browser.close();
      }
    } finally {
      await server.close();
    }
  };
  run().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** "median 12.3 ms, slowest 20.1 ms" for a set of timings in milliseconds. */
export function timingSummary(values: readonly number[], digits = 1): string {
  return `median ${median(values).toFixed(digits)} ms, slowest ${Math.max(...values).toFixed(digits)} ms`;
}

/** The 1, 5 and 15 minute load averages, e.g. "load average 0.42 0.51 0.60". */
export function loadAverage(): string {
  return `load average ${os.loadavg().map((load) => load.toFixed(2)).join(' ')}`;
}
