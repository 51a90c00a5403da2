import { useEffect, useMemo, useState } from 'react';
import { listMacros } from '../../../propresenter/client';
import { useSettings } from '../../../stores/settings';
import type { MacroChoice } from '../items/ItemList';

/** The macro selector's choices while the ProPresenter integration is on; null while it is off. */
export function useMacroChoice(): MacroChoice | null {
  const { settings } = useSettings();
  const enabled = settings.proPresenterEnabled;
  const [macros, setMacros] = useState<MacroChoice['macros']>(null);
  useEffect(() => {
    if (!enabled) return undefined;
    let current = true;
    listMacros().then(
      (list) => current && setMacros(list),
      () => current && setMacros([]),
    );
    return () => {
      current = false;
    };
  }, [enabled, settings.proPresenterHost, settings.proPresenterPort]);
  return useMemo(() => (enabled ? { macros } : null), [enabled, macros]);
}
