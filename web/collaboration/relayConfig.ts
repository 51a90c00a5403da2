// The default address of the relay that hosts internet rooms: a build
// setting (config/build-settings.json, or TAVRELIN_RELAY_SERVICE_URL).

declare const __TAVRELIN_BUILD_SETTINGS__: { relayServiceUrl?: string } | undefined;

export function defaultRelayUrl(): string {
  const settings = typeof __TAVRELIN_BUILD_SETTINGS__ === 'object' && __TAVRELIN_BUILD_SETTINGS__ ? __TAVRELIN_BUILD_SETTINGS__ : {};
  return typeof settings.relayServiceUrl === 'string' ? settings.relayServiceUrl.trim() : '';
}

/**
 * The relay a replacement room is made on: the one that hosted the room
 * being replaced (a cloud room keeps its relay's address), else what the
 * operator typed, else the built default. The typed field starts from the
 * default again whenever the screen opens, so it cannot be trusted to name
 * the room's relay.
 */
export function replacementRelayUrl(room: { transport: 'local' | 'cloud'; localAddress: string }, typed: string): string {
  if (room.transport === 'cloud' && room.localAddress.trim()) return room.localAddress.trim();
  return typed.trim() || defaultRelayUrl();
}
