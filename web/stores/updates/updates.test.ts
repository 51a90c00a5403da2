import { beforeEach, describe, expect, it } from 'vitest';
import { installFromManualCheck, manualCheckStore, resetManualCheckForTests, startManualCheck, type ManualCheckDeps } from './manualCheck';
import { applyProgress, blocksInstall, blocksPrompt, NO_PROGRESS, progressText, type ProgressEvent, type UpdateOffer } from './updateRules';
import { installUpdate, type UpdaterHost } from './updater';

const offer: UpdateOffer = { version: '2.0.0', currentVersion: '1.0.0', date: null, body: null, rawJson: '{}' };

describe('download progress', () => {
  const run = (events: ProgressEvent[]) => events.map((_, i) => events.slice(0, i + 1).reduce(applyProgress, NO_PROGRESS)).map(progressText);

  it('with a known length: 0, rounded steps, never above 100, then 100', () => {
    expect(
      run([
        { event: 'Started', data: { contentLength: 300 } },
        { event: 'Progress', data: { chunkLength: 100 } },
        { event: 'Progress', data: { chunkLength: 250 } },
        { event: 'Finished' },
      ]),
    ).toEqual(['Installing update… 0%', 'Installing update… 33%', 'Installing update… 100%', 'Installing update… 100%']);
  });

  it('without a length: downloading until finished, then installing at 100', () => {
    expect(run([{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 5 } }, { event: 'Finished' }])).toEqual([
      'Downloading update…',
      'Downloading update…',
      'Installing update… 100%',
    ]);
  });
});

describe('timing blocks', () => {
  it.each([
    ['idle', false, false, false],
    ['running', false, true, true],
    ['overtime', false, true, true],
    ['paused', false, false, true],
    ['idle', true, true, true],
  ] as const)('%s timer, live programme %s: prompt held %s, install refused %s', (phase, live, prompt, install) => {
    expect(blocksPrompt(phase, live)).toBe(prompt);
    expect(blocksInstall(phase, live)).toBe(install);
  });
});

/** A host that answers commands from a script and records the calls. */
function fakeHost(answers: Record<string, (args?: Record<string, unknown>) => unknown>): UpdaterHost & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    inside: () => true,
    wait: () => Promise.resolve(),
    invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
      calls.push(name);
      const answer = answers[name];
      if (!answer) return null as T;
      return (await answer(args)) as T;
    },
  };
}

describe('install sequence', () => {
  it('marks the restart, follows progress in order, then restarts', async () => {
    let finishInstall: () => void = () => {};
    const batches = [
      { events: [{ event: 'Started', data: { contentLength: 10 } }, { event: 'Progress', data: { chunkLength: 4 } }], next: 2 },
      { events: [{ event: 'Progress', data: { chunkLength: 6 } }, { event: 'Finished' }], next: 4 },
    ];
    const froms: unknown[] = [];
    const host = fakeHost({
      install_update: () => new Promise<void>((resolve) => (finishInstall = resolve)),
      update_progress: (args) => {
        froms.push(args?.from);
        const batch = batches.shift() ?? { events: [], next: 4 };
        if (batches.length === 0) finishInstall();
        return batch;
      },
    });
    const seen: Array<number | null> = [];
    await installUpdate(offer, (p) => seen.push(p.percent), host);
    expect(host.calls[0]).toBe('prepare_for_update_restart');
    expect(host.calls[host.calls.length - 1]).toBe('restart_app');
    expect(host.calls).not.toContain('cancel_update_restart');
    expect(froms.slice(0, 2)).toEqual([0, 2]);
    expect(seen).toContain(40);
    expect(seen[seen.length - 1]).toBe(100);
  });

  it.each([
    ['the marker is refused', 'prepare_for_update_restart'],
    ['the download or signature fails', 'install_update'],
    ['the restart fails', 'restart_app'],
  ])('removes the restart marker when %s', async (_name, failing) => {
    const host = fakeHost({ [failing]: () => Promise.reject('Tavrelin could not install the update.') });
    await expect(installUpdate(offer, () => {}, host)).rejects.toBe('Tavrelin could not install the update.');
    expect(host.calls[host.calls.length - 1]).toBe('cancel_update_restart');
    if (failing === 'prepare_for_update_restart') expect(host.calls).not.toContain('install_update');
  });
});

describe('manual check', () => {
  beforeEach(() => resetManualCheckForTests());
  const deps = (over: Partial<ManualCheckDeps>): ManualCheckDeps => ({
    inside: () => true,
    check: () => Promise.resolve(null),
    install: () => Promise.resolve(),
    appVersion: '1.0.0',
    ...over,
  });

  it.each([
    ['outside the app', deps({ inside: () => false }), 'Update checks are available in the desktop app.', 'Update check complete'],
    ['an offer', deps({ check: () => Promise.resolve(offer) }), 'Tavrelin 2.0.0 is ready to install.', 'offer'],
    ['no offer', deps({}), 'Tavrelin 1.0.0 is the latest version.', 'Update check complete'],
    ['a failed check', deps({ check: () => Promise.reject('x') }), "Couldn't check for updates. Check your internet connection and try again.", 'Update check complete'],
  ])('%s', async (_name, d, result, kind) => {
    await startManualCheck(d);
    const state = manualCheckStore.getSnapshot();
    expect(state.result).toBe(result);
    expect(state.dialogOpen).toBe(true);
    expect(state.offer !== null).toBe(kind === 'offer');
  });

  it('ignores clicks while checking, and install is refused while timing blocks it', async () => {
    let release: (o: UpdateOffer) => void = () => {};
    let checks = 0;
    const d = deps({ check: () => ((checks += 1), new Promise<UpdateOffer>((r) => (release = r))) });
    const first = startManualCheck(d);
    await startManualCheck(d);
    expect(checks).toBe(1);
    release(offer);
    await first;
    let installs = 0;
    await installFromManualCheck(true, deps({ install: async () => void (installs += 1) }));
    expect(installs).toBe(0);
    await installFromManualCheck(false, deps({ install: () => Promise.reject('x') }));
    expect(manualCheckStore.getSnapshot().error).toBe("Couldn't install the update. Check your internet connection and try again.");
    expect(manualCheckStore.getSnapshot().installing).toBe(false);
  });
});
