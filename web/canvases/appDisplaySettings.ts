// The application-wide settings a display follows: warning colours, ticker
// defaults and the warning pulse.

import { useStore } from '../stores/createStore';
import type { AppDisplaySettings } from '../stores/outputsModel';
import { settingsStore } from '../stores/settings';
import type { Settings } from '../stores/settingsModel';

export type DisplaySettings = AppDisplaySettings & { warningPulse: boolean };

export function displaySettingsOf(settings: Settings): DisplaySettings {
  return {
    colours: settings.colours,
    tickerPosition: settings.tickerPosition,
    tickerSpeed: settings.tickerSpeed,
    messageSize: settings.messageSize,
    warningPulse: settings.warningPulse,
  };
}

export function useDisplaySettings(): DisplaySettings {
  return displaySettingsOf(useStore(settingsStore, (s) => s.settings));
}
