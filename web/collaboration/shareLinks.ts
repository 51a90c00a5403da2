// What the collaboration screen shares: the role links of a room, the
// invitation text, and which addresses may be turned into a QR code.

import type { RoomDescriptor } from './protocol';

export interface ShareLink {
  label: string;
  url: string;
}

/** The quiz view of the observer link: the relay's observer page shows the quiz with `view=quiz`. */
export function quizCoordinatorUrl(observerUrl: string): string {
  try {
    const url = new URL(observerUrl);
    url.searchParams.set('view', 'quiz');
    return url.toString();
  } catch {
    return `${observerUrl}&view=quiz`;
  }
}

/**
 * The links of a room. A local room's join page has no quiz view (and its
 * observer link carries the join token at the end of its path), so local
 * rooms offer no "Quiz Coordinator" link.
 */
export function shareLinks(room: RoomDescriptor): ShareLink[] {
  const links: ShareLink[] = [
    { label: 'Event Lead', url: room.pastorUrl },
    { label: 'Coordinator', url: room.protocolUrl },
    { label: 'Operator', url: room.mediaUrl },
    { label: 'Audience Display', url: room.observerUrl },
  ];
  if (room.transport === 'cloud') links.push({ label: 'Quiz Coordinator', url: quizCoordinatorUrl(room.observerUrl) });
  return links;
}

export function inviteText(label: string, url: string, room: RoomDescriptor): string {
  const lines = [`Tavrelin ${label} invitation`, '', 'Open this link to join the event team:', url];
  if (room.transport === 'local') lines.push(`Room code: ${room.pin}`);
  lines.push('', 'Keep this invitation private.');
  return lines.join('\n');
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost']);

/** A link may become a QR code when it is https, or plain http on this computer. */
export function isShareableQrUrl(value: string): boolean {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  if (url.protocol === 'https:') return true;
  return url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname);
}

/** "<h>h" of a room's access window: hours rounded, at least one. */
export const accessWindowHours = (expiresInSeconds: number) => Math.max(1, Math.round(expiresInSeconds / 3600));
export const expiryHours = (expiresInSeconds: number) => Math.round(expiresInSeconds / 3600);
