import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { quitPromptStore, quitNow, resetSessionGuardForTests, runStartedAt, startSessionGuard, type SessionGuardDeps } from './quitGuard';

const RUN_KEY = 'tavrelin.desktop.app-run.v1';

function deps(over: Partial<SessionGuardDeps> = {}) {
  const calls: string[] = [];
  let live = false;
  const d: SessionGuardDeps = {
    insideHost: () => true,
    windowLabel: async () => 'main',
    appRunId: async () => '4242-1700000000000',
    isLiveWorkActive: () => live,
    markLiveWork: () => 'marked at start',
    endLeftoverLiveWork: (mark, startedAt) => calls.push(`end leftover: ${String(mark)} (run from ${String(startedAt)})`),
    shutdownLiveWork: () => calls.push('shutdown'),
    closeOutputWindows: async () => {
      calls.push('close outputs');
    },
    quitApp: async () => {
      calls.push('quit');
    },
    ...over,
  };
  return { d, calls, setLive: (v: boolean) => (live = v) };
}

describe('session guard', () => {
  beforeEach(() => {
    localStorage.clear();
    resetSessionGuardForTests();
  });
  afterEach(() => resetSessionGuardForTests());

  it('ends leftover work on a fresh start, but not after a reload of the same run', async () => {
    localStorage.setItem(RUN_KEY, '1111-1600000000000');
    const first = deps();
    expect(await startSessionGuard(first.d)).toBe(true);
    expect(first.calls).toEqual(['end leftover: marked at start (run from 1700000000000)']);
    expect(localStorage.getItem(RUN_KEY)).toBe('4242-1700000000000');

    resetSessionGuardForTests();
    const reload = deps();
    expect(await startSessionGuard(reload.d)).toBe(true);
    expect(reload.calls).toEqual([]);
  });

  it.each<[string, number | null]>([
    ['4242-1700000000000', 1700000000000],
    ['4242-1700000000000123456', null], // the lazily made form, in nanoseconds
    ['1700000000000', null],
    ['x-1700000000000', null],
    ['4242-1700000000000 ', null],
  ])('reads the start of run %j as %j', (runId, expected) => {
    expect(runStartedAt(runId)).toBe(expected);
  });

  it.each<[string, Partial<SessionGuardDeps>]>([
    ['outside the host', { insideHost: () => false }],
    ['in a display window', { windowLabel: async () => 'tavrelin-output-stage-display' }],
    ['without a run identifier', { appRunId: () => Promise.reject('The host is not ready.') }],
    ['with an empty run identifier', { appRunId: async () => '' }],
  ])('installs nothing %s', async (_label, over) => {
    const { d, calls } = deps(over);
    expect(await startSessionGuard(d)).toBe(false);
    expect(window.__tavrelinRequestClose).toBeUndefined();
    expect(calls).toEqual([]);
  });

  it('quits at once when nothing is live: work ended, displays closed, then quit_app', async () => {
    const { d, calls } = deps();
    await startSessionGuard(d);
    calls.length = 0;
    expect(window.__tavrelinRequestClose?.()).toBe(true);
    await vi.waitFor(() => expect(calls).toEqual(['shutdown', 'close outputs', 'quit']));
    expect(quitPromptStore.getSnapshot()).toBe(false);
  });

  it('asks first while timing, and quits only after confirmation', async () => {
    const { d, calls, setLive } = deps();
    await startSessionGuard(d);
    calls.length = 0;
    setLive(true);
    window.__tavrelinRequestClose?.();
    expect(quitPromptStore.getSnapshot()).toBe(true);
    expect(calls).toEqual([]);
    await quitNow();
    expect(calls).toEqual(['shutdown', 'close outputs', 'quit']);
  });

  it('still quits when closing the displays fails', async () => {
    const { d, calls } = deps({ closeOutputWindows: () => Promise.reject(new Error('gone')) });
    await startSessionGuard(d);
    calls.length = 0;
    await quitNow();
    expect(calls).toEqual(['shutdown', 'quit']);
  });
});
