// Remote control in the page, against a stand-in for the desktop host's
// bridge: the Settings section (switches, port, key, addresses, errors) and
// the main window answering the host's control requests through the real
// stores while the console on screen follows.

import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { seededContext } from './displaySeed';
import { SCREENSHOT_DIR } from './harness';
import { browserSuite } from './suite';

const served = browserSuite();
const KEY = 'Zk3vQ1hP0wT9sYx2LmN8cR4uE6aB7dF5gJ0kH1iO2pq';

/** A host with the control commands and signals; everything else is refused as an unknown command. */
async function installControlHost(context: BrowserContext, windowLabel = 'main'): Promise<void> {
  await context.addInitScript(
    ({ key, windowLabel }) => {
      type Reply = (callId: number, ok: boolean, json: string) => void;
      type Request = (id: number, verb: string, argsJson: string) => void;
      const replies: Reply[] = [];
      const requests: Request[] = [];
      const host = {
        settings: { enabled: false, port: 47290, allowNetwork: false, key: '' },
        pushes: [] as unknown[],
        answers: new Map<number, { ok: boolean; result: unknown }>(),
        calls: [] as Array<{ name: string; args: unknown }>,
        request(id: number, verb: string, args: unknown) {
          for (const fn of requests) fn(id, verb, JSON.stringify(args));
        },
      };
      const answer = () => {
        const s = host.settings;
        const busy = s.port === 47291;
        const listening = s.enabled && !busy;
        const hostName = s.allowNetwork ? '192.168.1.20' : '127.0.0.1';
        return { ...s, listening, error: s.enabled && busy ? `Port ${s.port} is already in use.` : null, addresses: listening ? [`http://${hostName}:${s.port}`] : [] };
      };
      const bridge = {
        windowLabel,
        invoke(callId: number, name: string, argsJson: string) {
          const args = JSON.parse(argsJson);
          host.calls.push({ name, args });
          let ok = true;
          let result: unknown;
          if (name === 'get_control_settings') result = answer();
          else if (name === 'set_control_settings') {
            host.settings = { ...host.settings, ...args, key: host.settings.key || key };
            result = answer();
          } else if (name === 'regenerate_control_key') {
            host.settings = { ...host.settings, key: `${key.slice(0, 40)}new` };
            result = answer();
          } else {
            ok = false;
            result = 'Unknown command.';
          }
          setTimeout(() => replies.forEach((fn) => fn(callId, ok, JSON.stringify(result))), 5);
        },
        reply: { connect: (fn: Reply) => replies.push(fn) },
        controlRequest: { connect: (fn: Request) => requests.push(fn) },
        controlReply(id: number, ok: boolean, json: string) {
          host.answers.set(id, { ok, result: JSON.parse(json) });
        },
        controlState(json: string) {
          host.pushes.push(JSON.parse(json));
        },
      };
      const w = window as unknown as Record<string, unknown>;
      w.__host = host;
      w.qt = { webChannelTransport: {} };
      w.QWebChannel = function QWebChannel(_t: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) {
        setTimeout(() => ready({ objects: { tavrelinBridge: bridge } }), 0);
      };
    },
    { key: KEY, windowLabel },
  );
}

/** Sends a control request as the host would and waits for the page's answer. */
async function control(page: Page, id: number, verb: string, args: unknown = {}): Promise<{ ok: boolean; result: Record<string, unknown> }> {
  await page.evaluate(({ id, verb, args }) => (window as unknown as { __host: { request: (i: number, v: string, a: unknown) => void } }).__host.request(id, verb, args), { id, verb, args });
  const handle = await page.waitForFunction((id) => (window as unknown as { __host: { answers: Map<number, unknown> } }).__host.answers.get(id), id);
  return (await handle.jsonValue()) as { ok: boolean; result: Record<string, unknown> };
}

const pushes = (page: Page) => page.evaluate(() => (window as unknown as { __host: { pushes: Array<Record<string, unknown>> } }).__host.pushes);

async function openSettings(page: Page) {
  await page.goto(`${served.origin}/settings`);
  await page.getByRole('heading', { name: 'Remote control' }).waitFor();
}

describe('remote control', () => {
  it('in a plain browser, the section says it belongs to the desktop app', async () => {
    const context = await seededContext(served.browser);
    const page = await context.newPage();
    await openSettings(page);
    await page.getByText('Remote control is available in the desktop app.').waitFor();
    expect(await page.getByRole('switch', { name: 'Remote control' }).count()).toBe(0);
    await context.close();
  });

  it('turns on, shows and hides the key, checks the port, warns about the network and confirms a new key', async () => {
    const context = await seededContext(served.browser, {}, { width: 1280, height: 1000 });
    await installControlHost(context);
    const page = await context.newPage();
    await openSettings(page);
    const section = page.locator('#remote-control');
    await section.getByText('Remote control is off.').waitFor();

    await section.getByRole('switch', { name: 'Remote control' }).click();
    await section.getByText('http://127.0.0.1:47290').waitFor();
    expect(await section.getByTestId('control-key').textContent()).not.toContain(KEY);
    await section.getByRole('button', { name: 'Show' }).click();
    expect(await section.getByTestId('control-key').textContent()).toBe(KEY);
    expect(await section.getByRole('link', { name: 'the documentation page' }).getAttribute('href')).toBe('http://127.0.0.1:47290/');

    const port = section.getByLabel('Port');
    await port.fill('80');
    await port.press('Enter');
    await section.getByText('Choose a port from 1024 to 65535.').waitFor();
    await port.fill('47291');
    await port.press('Enter');
    await section.getByText('Port 47291 is already in use.').waitFor();
    expect(await port.inputValue()).toBe('47291');
    await port.fill('47292');
    await port.press('Enter');
    await section.getByText('http://127.0.0.1:47292').waitFor();

    await section.getByRole('switch', { name: 'Allow controllers on the local network' }).click();
    await section.getByText('Use it only on a network you trust.', { exact: false }).waitFor();
    await section.getByText('http://192.168.1.20:47292').waitFor();
    await page.screenshot({ path: `${SCREENSHOT_DIR}/remote-control-settings.png`, fullPage: false, clip: (await section.boundingBox()) ?? undefined });

    await section.getByRole('button', { name: 'Generate new key' }).click();
    await section.getByText('Controllers using the current key stop working at once.', { exact: false }).waitFor();
    await section.getByRole('button', { name: 'Cancel' }).click();
    expect(await section.getByTestId('control-key').textContent()).toBe(KEY);
    await section.getByRole('button', { name: 'Generate new key' }).click();
    await section.getByRole('group', { name: 'Confirm' }).getByRole('button', { name: 'Generate new key' }).click();
    await section.getByText(`${KEY.slice(0, 40)}new`).waitFor();

    const calls = await page.evaluate(() => (window as unknown as { __host: { calls: Array<{ name: string; args: unknown }> } }).__host.calls.filter((c) => c.name !== 'get_control_settings' && c.name.includes('control')));
    expect(calls).toEqual([
      { name: 'set_control_settings', args: { enabled: true, port: 47290, allowNetwork: false } },
      { name: 'set_control_settings', args: { enabled: true, port: 47291, allowNetwork: false } },
      { name: 'set_control_settings', args: { enabled: true, port: 47292, allowNetwork: false } },
      { name: 'set_control_settings', args: { enabled: true, port: 47292, allowNetwork: true } },
      { name: 'regenerate_control_key', args: {} },
    ]);
    await context.close();
  });

  it('the main window runs requests through the stores, the console follows and every change is pushed', async () => {
    const context = await seededContext(served.browser);
    await installControlHost(context);
    const page = await context.newPage();
    await page.goto(`${served.origin}/quick-timer`);
    await page.getByRole('heading', { name: 'Quick Timer' }).waitFor();
    await page.waitForFunction(() => (window as unknown as { __host: { pushes: unknown[] } }).__host.pushes.length > 0);

    const started = await control(page, 1, 'start');
    expect(started).toMatchObject({ ok: true, result: { timer: { phase: 'running' } } });
    await page.getByText('A Quick Timer is already running.').waitFor();
    await page.getByRole('link', { name: 'Return to Live Timer' }).click();
    await page.getByRole('button', { name: 'Pause' }).waitFor();
    expect(await control(page, 2, 'pause')).toMatchObject({ ok: true, result: { timer: { phase: 'paused' } } });
    await page.getByRole('button', { name: 'Resume' }).waitFor();
    expect(await control(page, 3, 'message-show', { text: 'Two minutes left' })).toMatchObject({ ok: true, result: { message: { text: 'Two minutes left', visible: true } } });
    expect(await control(page, 4, 'next')).toEqual({ ok: false, result: 'No programme is live.' });
    expect(await control(page, 5, 'fly')).toEqual({ ok: false, result: 'Tavrelin does not know that control action.' });

    // A change made on screen is pushed too.
    await page.getByRole('button', { name: 'Resume' }).click();
    await page.waitForFunction(() => {
      const all = (window as unknown as { __host: { pushes: Array<{ timer: { phase: string } }> } }).__host.pushes;
      return all[all.length - 1].timer.phase === 'running';
    });
    const seen = await pushes(page);
    const revisions = seen.map((s) => s.revision as number);
    expect(revisions).toEqual([...revisions].sort((a, b) => a - b));
    expect(new Set(revisions).size).toBe(revisions.length);

    await page.goto(`${served.origin}/activity`);
    await page.getByText('Operator (from control)').first().waitFor();
    expect(await page.getByText('Operator (from control)').count()).toBe(2);
    await context.close();
  });

  it('a display window takes no part', async () => {
    const context = await seededContext(served.browser);
    await installControlHost(context, 'tavrelin-output-stage-display');
    const page = await context.newPage();
    await page.goto(`${served.origin}/quick-timer`);
    await page.getByRole('heading', { name: 'Quick Timer' }).waitFor();
    await page.waitForTimeout(300);
    expect(await pushes(page)).toEqual([]);
    await context.close();
  });
});
