// Making an internet display link for a timer room: the signed-in account
// asks the relay (through the native host) for a read-only room, and the
// answer becomes the room's link. Only a signed-in account may do this; the
// sign-in dialog opens instead.

import type { RoomDescriptor } from '../../collaboration/protocol';
import { defaultRelayUrl } from '../../collaboration/relayConfig';
import { invokeNative } from '../../platform/native';
import type { AccountSession } from '../account/sessionRecord';
import { readRoomDescriptor } from '../collaboration/currentRoom';

export const LINK_FEATURE = 'internet-display';
export const LINK_CREATION_FAILED = 'Tavrelin could not create the internet display link.';

export interface CreateLinkDeps {
  signedIn(): boolean;
  /** The checked session; null when there is none; rejects when the service cannot tell. */
  validSession(): Promise<AccountSession | null>;
  openSignIn(): void;
  createRelayRoom(args: Record<string, unknown>): Promise<unknown>;
  setLink(timerRoomId: string, descriptor: RoomDescriptor): void;
  relayUrl?: () => string;
}

/**
 * Resolves "created", or "sign-in" when the sign-in dialog was opened
 * instead. Rejects with the sentence to show under the box.
 */
export async function createRoomLinkWith(timerRoomId: string, deps: CreateLinkDeps): Promise<'created' | 'sign-in'> {
  if (!deps.signedIn()) {
    deps.openSignIn();
    return 'sign-in';
  }
  let session: AccountSession | null;
  try {
    session = await deps.validSession();
  } catch (error) {
    throw messageOf(error);
  }
  if (!session) {
    deps.openSignIn();
    return 'sign-in';
  }
  let answer: unknown;
  try {
    answer = await deps.createRelayRoom({
      relayUrl: (deps.relayUrl ?? defaultRelayUrl)(),
      creationKey: session.accessToken,
      organisationId: session.organisationId ?? null,
      feature: LINK_FEATURE,
    });
  } catch (error) {
    throw messageOf(error);
  }
  const descriptor = readRoomDescriptor(answer);
  if (!descriptor || descriptor.transport !== 'cloud') throw LINK_CREATION_FAILED;
  deps.setLink(timerRoomId, descriptor);
  return 'created';
}

function messageOf(error: unknown): string {
  if (typeof error === 'string' && error.trim()) return error;
  if (error instanceof Error && error.message.trim()) return error.message;
  return LINK_CREATION_FAILED;
}

export const createRelayRoom = (args: Record<string, unknown>): Promise<unknown> => invokeNative('create_cloud_collaboration_room', args);
