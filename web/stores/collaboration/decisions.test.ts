import { describe, expect, it } from 'vitest';
import type { ActivityDraft } from '../activityEntries';
import type { CollaborationPayload } from '../../collaboration/protocol';
import { createDecisionRunner } from './decisions';
import { createMediaInbox } from './mediaInbox';
import { reorderRequest, timingRequest } from './testFixtures';

function setup({ open = true, reorderAccepts = true } = {}) {
  const log: ActivityDraft[] = [];
  const sent: CollaborationPayload[] = [];
  const adjustments: number[] = [];
  const reorders: string[][] = [];
  const inbox = createMediaInbox(() => undefined);
  const state = { open };
  const runner = createDecisionRunner({
    inbox,
    isOpen: () => state.open,
    send: (payload) => sent.push(payload),
    adjustTimer: (seconds) => adjustments.push(seconds) > 0,
    reorderUpcoming: (ids) => {
      reorders.push([...ids]);
      return reorderAccepts;
    },
    record: (draft) => log.push(draft),
  });
  return { runner, inbox, log, sent, adjustments, reorders, state };
}

describe('timing decisions', () => {
  it('approving the same request twice adjusts the timer once, even when the room sends it again', () => {
    const env = setup();
    env.inbox.receiveTimingRequest(timingRequest('a', 300_000));
    expect(env.runner.timing('a', 'approve')).toBe('done');
    expect(env.runner.timing('a', 'approve')).toBe('gone');
    expect(env.adjustments).toEqual([300]);
    expect(env.sent).toEqual([{ type: 'timing-decision', requestId: 'a', decision: 'approve' }]);
    expect(env.log).toEqual([{ category: 'collaboration', action: 'Timing request approved', detail: "Sam's request was applied." }]);
    expect(env.inbox.getSnapshot().timingRequests).toEqual([]);
  });

  it('declining sends the decision and changes no time', () => {
    const env = setup();
    env.inbox.receiveTimingRequest(timingRequest('a', -120_000));
    expect(env.runner.timing('a', 'decline')).toBe('done');
    expect(env.adjustments).toEqual([]);
    expect(env.log[0]).toMatchObject({ action: 'Timing request declined', detail: "Sam's request was declined." });
  });

  it('does nothing while the socket is down and keeps the request', () => {
    const env = setup({ open: false });
    env.inbox.receiveTimingRequest(timingRequest('a'));
    expect(env.runner.timing('a', 'approve')).toBe('offline');
    expect(env.adjustments).toEqual([]);
    expect(env.sent).toEqual([]);
    expect(env.inbox.getSnapshot().timingRequests).toHaveLength(1);
  });
});

describe('reorder decisions', () => {
  it('an approval the programme refuses removes the request without a decision or a log entry', () => {
    const env = setup({ reorderAccepts: false });
    env.inbox.receiveReorderRequest(reorderRequest('r', ['c', 'b']));
    expect(env.runner.reorder('r', 'approve')).toBe('refused');
    expect(env.reorders).toEqual([['c', 'b']]);
    expect(env.sent).toEqual([]);
    expect(env.log).toEqual([]);
    expect(env.inbox.getSnapshot().reorderRequests).toEqual([]);
  });

  it.each([
    ['approve', 1, 'Reorder request approved', "Sam's programme reorder was approved."],
    ['decline', 0, 'Reorder request declined', "Sam's programme reorder was declined."],
  ] as const)('%s sends the decision and logs it', (decision, reorderCalls, action, detail) => {
    const env = setup();
    env.inbox.receiveReorderRequest(reorderRequest('r'));
    expect(env.runner.reorder('r', decision)).toBe('done');
    expect(env.reorders).toHaveLength(reorderCalls);
    expect(env.sent).toEqual([{ type: 'programme-reorder-decision', requestId: 'r', decision }]);
    expect(env.log).toEqual([{ category: 'collaboration', action, detail }]);
  });
});
