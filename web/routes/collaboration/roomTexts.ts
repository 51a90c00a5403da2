// The collaboration screen's fixed sentences.

export const TEXT = {
  notInHost: 'Collaboration rooms can only be hosted by the Tavrelin desktop app.',
  signIn: 'Sign in to use collaboration.',
  signInToReplace: 'Sign in to replace an internet collaboration room.',
  relayMissing: 'Enter the HTTPS address of your Tavrelin relay.',
  endWhileReconnecting:
    'Tavrelin is reconnecting. Wait until the room shows Chat online, then end it again so every phone link can be disabled securely.',
  timingOffline: 'The collaboration connection is unavailable. The timer was not changed.',
  reorderOffline: 'The collaboration connection is unavailable. The programme was not changed.',
  reorderRefused: 'That programme order can no longer be applied because the live event changed.',
  copyFailed: 'Tavrelin could not copy the link. Select and copy it manually.',
  startFailed: 'Tavrelin could not start the collaboration room.',
  endFailed: 'Tavrelin could not end the collaboration room.',
} as const;

/** A native rejection is a plain sentence; anything else gets the caller's own. */
export const errorText = (error: unknown, fallback: string) => (typeof error === 'string' && error.trim() ? error : fallback);

/** The local room's connection summary: "1 authenticated device", "3 authenticated devices". */
export const authenticatedDevicesText = (count: number) => `${count} authenticated device${count === 1 ? '' : 's'}`;
