// The default address of the relay that hosts internet rooms: a build
// setting (config/build-settings.json, or TAVRELIN_RELAY_SERVICE_URL).

declare const __TAVRELIN_BUILD_SETTINGS__: { relayServiceUrl?: string } | undefined;

export function defaultRelayUrl(): string {
  const settings = typeof __TAVRELIN_BUILD_SETTINGS__ === 'object' && __TAVRELIN_BUILD_SETTINGS__ ? __TAVRELIN_BUILD_SETTINGS__ : {};
  return typeof settings.relayServiceUrl === 'string' ? settings.relayServiceUrl.trim() : '';
}
