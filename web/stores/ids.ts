// Identifiers made on this device.

function randomBase36(length: number): string {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const bytes = new Uint8Array(length);
  try {
    crypto.getRandomValues(bytes);
  } catch {
    for (let i = 0; i < length; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  }
  let out = '';
  // 252 is the largest multiple of 36 below 256: reject above it to stay uniform.
  for (let i = 0; i < length; i += 1) {
    let b = bytes[i];
    while (b >= 252) b = Math.floor(Math.random() * 252);
    out += alphabet[b % 36];
  }
  return out;
}

/** "<prefix>-<epoch ms in base 36>-<six random base-36 characters>", e.g. "sc-m4x2k9a1-3fz0qp". */
export function makeLocalId(prefix: string, now: number = Date.now()): string {
  return `${prefix}-${Math.max(0, Math.floor(now)).toString(36)}-${randomBase36(6)}`;
}

/** A random version 4 UUID, also where `crypto.randomUUID` is missing (insecure origins). */
export function randomUuid(): string {
  try {
    if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  } catch {
    /* fall back below */
  }
  const bytes = new Uint8Array(16);
  try {
    crypto.getRandomValues(bytes);
  } catch {
    for (let i = 0; i < 16; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
