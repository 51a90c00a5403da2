// One request to the account service: the public key on every call, the
// bearer token when a user acts, a time limit, and the error text of a
// failed answer. Network failures come back as status 0, never as a throw.

import { accountConfig } from './config';

export const REQUEST_TIMEOUT_MS = 15_000;

export interface AccountAnswer {
  ok: boolean;
  /** HTTP status; 0 when the service could not be reached in time. */
  status: number;
  /** The parsed JSON body, or null when empty or not JSON. */
  body: unknown;
}

export interface AccountRequest {
  method?: 'GET' | 'POST' | 'PATCH';
  /** Path and query below the service address, starting with "/". */
  path: string;
  body?: unknown;
  accessToken?: string;
  headers?: Record<string, string>;
}

export async function accountRequest(request: AccountRequest): Promise<AccountAnswer> {
  const config = accountConfig();
  const headers: Record<string, string> = { apikey: config.publicKey, ...request.headers };
  if (request.accessToken) headers.Authorization = `Bearer ${request.accessToken}`;
  if (request.body !== undefined) headers['Content-Type'] = 'application/json';
  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  const timer = setTimeout(() => controller?.abort(), REQUEST_TIMEOUT_MS);
  try {
    const response = await fetch(`${config.url}${request.path}`, {
      method: request.method ?? (request.body === undefined ? 'GET' : 'POST'),
      headers,
      body: request.body === undefined ? undefined : JSON.stringify(request.body),
      signal: controller?.signal,
      credentials: 'omit',
      cache: 'no-store',
    });
    const text = await response.text();
    let body: unknown = null;
    if (text) {
      try {
        body = JSON.parse(text);
      } catch {
        body = null;
      }
    }
    return { ok: response.ok, status: response.status, body };
  } catch {
    return { ok: false, status: 0, body: null };
  } finally {
    clearTimeout(timer);
  }
}

/** The first non-empty text among `msg`, `message`, `error_description`, `error`; else the fallback. */
export function answerErrorText(body: unknown, fallback: string): string {
  if (body && typeof body === 'object' && !Array.isArray(body)) {
    const record = body as Record<string, unknown>;
    for (const key of ['msg', 'message', 'error_description', 'error']) {
      const value = record[key];
      if (typeof value === 'string' && value.trim()) return value;
    }
  }
  return fallback;
}

/** Status 0 (unreachable), 429 and 5xx: the service is there but cannot answer now. */
export const isTemporaryFailure = (status: number) => status === 0 || status === 429 || status >= 500;
