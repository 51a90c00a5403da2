// A scripted room socket for tests: records what is sent, and opens, fails
// or delivers frames when the test says so.

import { SESSION } from '../stores/collaboration/testFixtures';
import { createCollaborationEnvelope, type CollaborationPayload } from './protocol';
import type { SocketLike } from './socketLike';

export const PHONE = '33333333-3333-4333-8333-333333333333';

export class FakeSocket implements SocketLike {
  readyState = 0;
  sent: Array<{ sessionId: string; senderDeviceId: string; sentAtMs: number; payload: CollaborationPayload }> = [];
  onopen: SocketLike['onopen'] = null;
  onclose: SocketLike['onclose'] = null;
  onerror: SocketLike['onerror'] = null;
  onmessage: SocketLike['onmessage'] = null;
  closed = false;
  constructor(readonly url = '') {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close() {
    this.closed = true;
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  fail() {
    this.readyState = 3;
    this.onclose?.({});
  }
  deliver(payload: CollaborationPayload, sessionId = SESSION, sender = PHONE) {
    this.onmessage?.({ data: JSON.stringify(createCollaborationEnvelope(sessionId, sender, payload)) });
  }
  types() {
    return this.sent.map((frame) => frame.payload.type);
  }
}
