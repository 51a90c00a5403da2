// A stand-in for the desktop host's QWebChannel bridge, installed into a page
// before its scripts run. Each command answers from the table given; calls
// are recorded on window.__bridgeCalls. A command mapped to { never: true }
// never answers; { reject: "sentence" } answers with that error.

import type { Page } from 'playwright-core';

export type FakeAnswer = { value: unknown } | { reject: string } | { never: true };

export async function installFakeBridge(page: Page, answers: Record<string, FakeAnswer>, windowLabel = 'main'): Promise<void> {
  await page.addInitScript(
    ({ answers, windowLabel }) => {
      const calls: Array<{ name: string; args: unknown }> = [];
      const listeners: Array<(callId: number, ok: boolean, json: string) => void> = [];
      (window as unknown as { __bridgeCalls: typeof calls }).__bridgeCalls = calls;
      const bridge = {
        windowLabel,
        invoke(callId: number, name: string, argsJson: string) {
          calls.push({ name, args: JSON.parse(argsJson) });
          const answer = answers[name] ?? { reject: 'Unknown command.' };
          if ('never' in answer) return;
          setTimeout(() => {
            for (const fn of listeners) {
              if ('reject' in answer) fn(callId, false, JSON.stringify(answer.reject));
              else fn(callId, true, JSON.stringify(answer.value));
            }
          }, 10);
        },
        reply: { connect: (fn: (callId: number, ok: boolean, json: string) => void) => listeners.push(fn) },
      };
      const w = window as unknown as Record<string, unknown>;
      w.qt = { webChannelTransport: {} };
      w.QWebChannel = function QWebChannel(_transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) {
        setTimeout(() => ready({ objects: { tavrelinBridge: bridge } }), 0);
      };
    },
    { answers, windowLabel },
  );
}

export async function bridgeCalls(page: Page): Promise<Array<{ name: string; args: unknown }>> {
  return page.evaluate(() => (window as unknown as { __bridgeCalls?: Array<{ name: string; args: unknown }> }).__bridgeCalls ?? []);
}
