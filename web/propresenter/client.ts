// The ProPresenter client: lists macros and triggers them. Inside the desktop
// host every request goes through the native `propresenter_request` command
// (the page may not make plain-HTTP requests); in a plain browser it is a
// direct request with a four-second limit. Firing a macro never waits and a
// failure is only written to the developer console: timing never depends on
// ProPresenter.

import { invokeNative, isInsideHost } from '../platform/native';
import { getSettings } from '../stores/settings';
import { isProPresenterPort } from '../stores/settingsModel';
import { MACRO_LIST_PATH, macroTriggerPath, parseMacroList, type ProPresenterMacro } from './macros';

export interface ProPresenterResponse {
  status: number;
  body: unknown;
}

const REQUEST_LIMIT_MS = 4000;

async function browserRequest(host: string, port: number, path: string): Promise<ProPresenterResponse> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), REQUEST_LIMIT_MS);
  try {
    const address = host.includes(':') ? `[${host}]` : host;
    const response = await fetch(`http://${address}:${port}${path}`, { method: 'GET', signal: controller.signal });
    let body: unknown = null;
    try {
      body = await response.json();
    } catch {
      body = null;
    }
    return { status: response.status, body };
  } finally {
    clearTimeout(timer);
  }
}

export async function proPresenterRequest(path: string): Promise<ProPresenterResponse> {
  const settings = getSettings();
  const host = settings.proPresenterHost.trim();
  const port = settings.proPresenterPort;
  if (host === '') throw new Error('Enter the ProPresenter computer address.');
  if (!isProPresenterPort(port)) throw new Error('Enter a valid ProPresenter API port.');
  if (isInsideHost()) return invokeNative<ProPresenterResponse>('propresenter_request', { host, port, path });
  return browserRequest(host, port, path);
}

const isSuccess = (status: number) => status >= 200 && status <= 299;

export async function listMacros(): Promise<ProPresenterMacro[]> {
  const response = await proPresenterRequest(MACRO_LIST_PATH);
  if (!isSuccess(response.status)) throw new Error(`ProPresenter returned HTTP ${response.status}.`);
  return parseMacroList(response.body);
}

/** Triggers a macro; nothing happens while the integration is off or without an id. */
export async function triggerMacro(id: string): Promise<void> {
  if (!getSettings().proPresenterEnabled || id === '') return;
  const response = await proPresenterRequest(macroTriggerPath(id));
  if (!isSuccess(response.status)) throw new Error(`ProPresenter returned HTTP ${response.status}.`);
}

/** Triggers without waiting; a failure is only logged. */
export function fireMacro(id: string | undefined): void {
  if (!id) return;
  triggerMacro(id).catch((error: unknown) => {
    console.error('ProPresenter macro trigger failed', error);
  });
}

export type { ProPresenterMacro };
