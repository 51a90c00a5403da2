// The Builder's macro list: fetched whenever the integration is on and the
// address changes; any failure gives an empty list, silently.

import { useEffect, useState } from 'react';
import { useSettings } from '../stores/settings';
import { listMacros } from './client';
import type { ProPresenterMacro } from './macros';

export function useMacroList(): { enabled: boolean; macros: readonly ProPresenterMacro[] } {
  const { settings } = useSettings();
  const { proPresenterEnabled: enabled, proPresenterHost: host, proPresenterPort: port } = settings;
  const [macros, setMacros] = useState<readonly ProPresenterMacro[]>([]);
  useEffect(() => {
    setMacros([]);
    if (!enabled) return undefined;
    let current = true;
    listMacros().then(
      (list) => {
        if (current) setMacros(list);
      },
      () => {
        if (current) setMacros([]);
      },
    );
    return () => {
      current = false;
    };
  }, [enabled, host, port]);
  return { enabled, macros };
}
