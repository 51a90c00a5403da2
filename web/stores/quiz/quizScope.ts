// Quiz data is kept per signed-in account. The scope is a short hash of the
// account's e-mail address, so the address itself never appears in a
// storage key.

import { readStoredSession } from '../account/sessionRecord';

export const SIGNED_OUT_SCOPE = 'signed-out';

/** 32-bit FNV-1a over UTF-16 code units, as an unsigned number. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

/** The scope for an e-mail address ("abc" gives "7aigaz"). */
export function scopeForEmail(email: unknown): string {
  const address = typeof email === 'string' ? email.trim().toLowerCase() : '';
  return address === '' ? SIGNED_OUT_SCOPE : fnv1a32(address).toString(36);
}

/** The scope of the account session stored on this device right now. */
export function currentQuizScope(): string {
  try {
    return scopeForEmail(readStoredSession()?.email);
  } catch {
    return SIGNED_OUT_SCOPE;
  }
}
