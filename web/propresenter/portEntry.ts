// The "API port" field of the ProPresenter settings: what an entry stores.

import { DEFAULT_PROPRESENTER_PORT, isProPresenterPort } from '../stores/settingsModel';

export const PORT_OUT_OF_RANGE = 'Enter a port from 1 to 65535.';

/**
 * An empty or non-numeric entry stores the default port; a number is rounded
 * and must lie from 1 to 65535, otherwise the entry is refused with a
 * sentence for the field and nothing is stored (a port ProPresenter cannot
 * have would make every macro of the show fail).
 */
export function portFromEntry(text: string): { port: number } | { error: string } {
  const value = Number(text.trim());
  if (text.trim() === '' || !Number.isFinite(value)) return { port: DEFAULT_PROPRESENTER_PORT };
  const port = Math.round(value);
  return isProPresenterPort(port) ? { port } : { error: PORT_OUT_OF_RANGE };
}
