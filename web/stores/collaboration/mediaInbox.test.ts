import { describe, expect, it } from 'vitest';
import type { ActivityDraft } from '../activityEntries';
import { createMediaInbox, inboxCount } from './mediaInbox';
import { message, reorderRequest, timingRequest } from './testFixtures';

function inbox() {
  const log: ActivityDraft[] = [];
  return { inbox: createMediaInbox((draft) => log.push(draft)), log };
}

describe('media inbox', () => {
  it.each([
    ['timing requests', 10, (box: ReturnType<typeof createMediaInbox>, i: number) => box.receiveTimingRequest(timingRequest(`t${i}`)), 'timingRequests'],
    ['reorder requests', 10, (box: ReturnType<typeof createMediaInbox>, i: number) => box.receiveReorderRequest(reorderRequest(`r${i}`)), 'reorderRequests'],
    ['messages', 20, (box: ReturnType<typeof createMediaInbox>, i: number) => box.receiveMessage(message(`m${i}`)), 'messages'],
  ] as const)('keeps the newest %s up to %i, pushing the oldest out', (_name, limit, receive, list) => {
    const { inbox: box } = inbox();
    for (let i = 0; i <= limit; i += 1) receive(box, i);
    const ids = box.getSnapshot()[list].map((entry) => entry.id);
    expect(ids).toHaveLength(limit);
    expect(ids[0]).toMatch(/1$/);
    expect(ids[ids.length - 1]).toMatch(new RegExp(`${limit}$`));
  });

  it('shows and logs a request received twice once, moving it to the end', () => {
    const { inbox: box, log } = inbox();
    box.receiveTimingRequest(timingRequest('a'));
    box.receiveTimingRequest(timingRequest('b'));
    box.receiveTimingRequest({ ...timingRequest('a'), adjustmentMs: 120_000 });
    expect(box.getSnapshot().timingRequests.map((r) => [r.id, r.adjustmentMs])).toEqual([
      ['b', 300_000],
      ['a', 120_000],
    ]);
    expect(log.map((entry) => entry.action)).toEqual(['Timing request received', 'Timing request received']);
    expect(log[0]).toMatchObject({ detail: 'Event Lead requested a 5 minute adjustment.', actor: 'Sam', category: 'collaboration' });
  });

  it('does not bring back a request or message the operator already answered when the room replays it', () => {
    const { inbox: box, log } = inbox();
    box.receiveTimingRequest(timingRequest('a'));
    box.receiveReorderRequest(reorderRequest('r'));
    box.receiveMessage(message('m'));
    box.resolveTimingRequest('a');
    box.resolveReorderRequest('r');
    box.dismissMessage('m');
    box.receiveTimingRequest(timingRequest('a'));
    box.receiveReorderRequest(reorderRequest('r'));
    box.receiveMessage(message('m'));
    expect(inboxCount(box.getSnapshot())).toBe(0);
    expect(log).toHaveLength(3);
  });

  it('ignores requests that are not pending and raises the revision on every change', () => {
    const { inbox: box } = inbox();
    box.receiveTimingRequest({ ...timingRequest('a'), status: 'approved' } as never);
    expect(box.getSnapshot().revision).toBe(0);
    box.receiveMessage({ ...message('m'), urgent: true });
    box.clear();
    expect(box.getSnapshot()).toMatchObject({ messages: [], revision: 2 });
  });

  it('logs an urgent message without its text', () => {
    const { inbox: box, log } = inbox();
    box.receiveMessage({ ...message('m', 'secret plan'), urgent: true });
    expect(log).toEqual([
      { category: 'collaboration', action: 'Urgent message received', detail: 'Message received from Event Lead. Content is not stored in the activity log.', actor: 'Sam' },
    ]);
  });
});
