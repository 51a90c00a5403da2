// Checks the Settings page runs before it stores a value. Each answers the
// sentence to show, or null when the value is fine.

export const WARNING_TIMES_POSITIVE = 'Warning times must be greater than 00:00.';
export const BLINK_BEFORE_AMBER = 'Blinking amber must start after amber — use a smaller time than the amber threshold.';
export const WARNING_TIMES_UNREADABLE = 'Enter warning times as mm:ss (or whole minutes).';
export const PRESET_BLANK = 'Message cannot be blank.';
export const PRESET_TOO_LONG = 'Keep messages short — 40 characters maximum.';
export const PRESET_DUPLICATE = 'That preset already exists.';
export const PRESET_MAX_LENGTH = 40;

/** Amber and blinking-amber thresholds in seconds before the end. */
export function validateWarningTimes(amberAt: number, blinkAt: number): string | null {
  if (!(amberAt > 0) || !(blinkAt > 0)) return WARNING_TIMES_POSITIVE;
  if (blinkAt >= amberAt) return BLINK_BEFORE_AMBER;
  return null;
}

/**
 * A message preset about to be added (editingIndex undefined) or to replace
 * the preset at editingIndex, which is not counted as a duplicate of itself.
 */
export function validateMessagePreset(text: string, presets: readonly string[], editingIndex?: number): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return PRESET_BLANK;
  if (Array.from(trimmed).length > PRESET_MAX_LENGTH) return PRESET_TOO_LONG;
  const key = trimmed.toLowerCase();
  const duplicate = presets.some((preset, index) => index !== editingIndex && preset.trim().toLowerCase() === key);
  return duplicate ? PRESET_DUPLICATE : null;
}
