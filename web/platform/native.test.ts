import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CALL_TIMED_OUT, callLimitMs } from './callLimits';

type Reply = (callId: number, ok: boolean, resultJson: string) => void;

// A host bridge that records calls and answers only when the test says so.
function installFakeHost() {
  const calls: Array<{ callId: number; name: string }> = [];
  let reply: Reply = () => {};
  const bridge = {
    windowLabel: 'main',
    invoke: (callId: number, name: string) => calls.push({ callId, name }),
    reply: { connect: (fn: Reply) => (reply = fn) },
  };
  window.qt = { webChannelTransport: {} };
  window.QWebChannel = class {
    constructor(_transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) {
      ready({ objects: { tavrelinBridge: bridge } });
    }
  } as unknown as Window['QWebChannel'];
  return { calls, answer: (callId: number, ok: boolean, value: unknown) => reply(callId, ok, JSON.stringify(value)) };
}

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.qt;
  delete window.QWebChannel;
});

describe('time limits of native calls', () => {
  it.each<[string, number | null]>([
    ['list_monitors', 10_000],
    ['save_activity_log', 30_000],
    ['propresenter_request', 15_000],
    ['create_cloud_collaboration_room', 90_000],
    ['save_quiz_report_pdf', null],
    ['save_bundled_quiz_sample', null],
  ])('%s waits at most %s ms', (name, limit) => {
    expect(callLimitMs(name)).toBe(limit);
  });

  it('a command that never answers rejects with a sentence at its limit, and a late answer is ignored', async () => {
    const host = installFakeHost();
    const { invokeNative } = await import('./native');
    const call = invokeNative('list_monitors');
    const outcome = call.then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    await vi.advanceTimersByTimeAsync(9_999);
    expect(host.calls.map((c) => c.name)).toEqual(['list_monitors']);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual({ error: CALL_TIMED_OUT });
    expect(() => host.answer(host.calls[0].callId, true, [])).not.toThrow();
  });

  it('an answer within the limit resolves, and a Save As call waits as long as the person takes', async () => {
    const host = installFakeHost();
    const { invokeNative } = await import('./native');
    const quick = invokeNative('app_run_id');
    await vi.advanceTimersByTimeAsync(50);
    host.answer(host.calls[0].callId, true, 'run-1');
    await expect(quick).resolves.toBe('run-1');

    let settled = false;
    const saveAs = invokeNative('save_quiz_report', { content: 'x' }).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    expect(settled).toBe(false);
    host.answer(host.calls[1].callId, true, '/home/op/report.csv');
    await expect(saveAs).resolves.toBe('/home/op/report.csv');
  });

  it('a host error sentence still reaches the caller as it is', async () => {
    const host = installFakeHost();
    const { invokeNative } = await import('./native');
    const call = invokeNative('save_activity_log', { content: '' });
    await vi.advanceTimersByTimeAsync(10);
    host.answer(host.calls[0].callId, false, 'Tavrelin could not save the activity log.');
    await expect(call).rejects.toBe('Tavrelin could not save the activity log.');
  });
});
