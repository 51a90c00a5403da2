// Reading untrusted JSON: whether a parsed value is a plain object whose
// members can be looked up by name.

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
