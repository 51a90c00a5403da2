// The choices of a macro picker: "No macro", a stored id that the list does
// not hold, then the listed macros by name.

import type { ProPresenterMacro } from './macros';

export interface MacroOption {
  value: string;
  label: string;
}

export function macroOptions(macros: readonly ProPresenterMacro[], storedId: string, missingLabel: string): MacroOption[] {
  const options: MacroOption[] = [{ value: '', label: 'No macro' }];
  if (storedId !== '' && !macros.some((macro) => macro.id === storedId)) options.push({ value: storedId, label: missingLabel });
  for (const macro of macros) options.push({ value: macro.id, label: macro.name });
  return options;
}

/** The "Connected. Found …" line of the settings test. */
export function connectedText(count: number): string {
  if (count === 0) return 'Connected. No macros have been created in ProPresenter yet.';
  return `Connected. Found ${count} ${count === 1 ? 'macro' : 'macros'}.`;
}

/** What a failed request shows: an error's own text, otherwise the general sentence. */
export function failureText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
