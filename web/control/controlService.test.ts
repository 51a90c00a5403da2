import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ControlLink, PageLinkInfo } from '../platform/control';

const T0 = Date.UTC(2026, 11, 13, 9, 0, 0);

// Real stores, loaded fresh for each test (each is a per-window singleton).
async function fresh() {
  vi.resetModules();
  const service = await import('./controlService');
  const live = await import('../stores/live/liveSession');
  const programmes = await import('../stores/programmes/programmes');
  const timer = await import('../stores/timer');
  const activity = await import('../stores/activity');
  const outputs = await import('../stores/outputs');
  const sent: unknown[] = [];
  const publisher = service.storePublisher((state) => sent.push(state));
  publisher.start();
  const ask = (verb: string, args: unknown = {}) => service.answerRequest(verb, JSON.stringify(args), publisher);
  return { service, live, programmes, timer, activity, outputs, publisher, sent, ask };
}

type Env = Awaited<ReturnType<typeof fresh>>;

const lastEntry = (env: Env) => env.activity.getActivity().at(-1);
const entriesSince = (env: Env, count: number) => env.activity.getActivity().slice(count).map((e) => `${e.action} | ${e.actor}`);

function launch(env: Env, durations: number[]) {
  const programme = env.programmes.create({ name: 'Sunday service', date: '', startTime: '', items: durations.map((d, i) => ({ title: `Item ${i + 1}`, durationSeconds: d })) });
  return env.live.launch(programme)!;
}

describe('remote control through the stores', () => {
  beforeAll(async () => {
    await fresh();
  }, 60_000);

  beforeEach(() => {
    vi.stubGlobal('BroadcastChannel', undefined);
    localStorage.clear();
    sessionStorage.clear();
    vi.useFakeTimers({ now: T0, toFake: ['Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('drives a quick timer like its buttons, logging each step as the operator from control', async () => {
    const env = await fresh();
    env.timer.timerActions.setDuration(600);
    const before = env.activity.getActivity().length;

    const started = env.ask('start');
    expect(started).toMatchObject({ ok: true, result: { timer: { phase: 'running', remainingMs: 600_000, durationMs: 600_000 } } });
    vi.setSystemTime(T0 + 100_000);
    expect(env.ask('pause')).toMatchObject({ ok: true, result: { timer: { phase: 'paused', remainingMs: 500_000 } } });
    expect(env.ask('adjust', { seconds: -60 })).toMatchObject({ ok: true, result: { timer: { remainingMs: 440_000 } } });
    expect(env.ask('toggle')).toMatchObject({ ok: true, result: { timer: { phase: 'running' } } });
    expect(env.ask('reset')).toMatchObject({ ok: true, result: { timer: { phase: 'idle', remainingMs: 600_000 } } });

    expect(entriesSince(env, before)).toEqual([
      'Timer started | Operator (from control)',
      'Timer paused | Operator (from control)',
      'Time adjusted | Operator (from control)',
      'Timer resumed | Operator (from control)',
      'Timer reset | Operator (from control)',
    ]);
    expect(lastEntry(env)?.detail).toBe('Returned to 10:00.');
    // The operator's own buttons still log as the operator.
    env.timer.timerActions.start(60);
    expect(lastEntry(env)?.actor).toBe('Operator');
  });

  it.each([
    ['pause', 'The timer is not running.'],
    ['resume', 'No timer is live.'],
    ['toggle', 'No timer is live.'],
    ['reset', 'No timer is live.'],
    ['next', 'No programme is live.'],
    ['previous', 'No programme is live.'],
    ['message-clear', 'There is no message to clear.'],
  ])('refuses %s on an idle timer, changing and logging nothing', async (verb, error) => {
    const env = await fresh();
    const timer = env.timer.getTimerState();
    const pushes = env.sent.length;
    expect(env.ask(verb)).toEqual({ ok: false, result: error });
    expect(env.timer.getTimerState()).toBe(timer);
    expect(env.activity.getActivity()).toHaveLength(0);
    expect(env.sent).toHaveLength(pushes);
  });

  it('refuses a start over a live timer and a resume of a running one', async () => {
    const env = await fresh();
    env.ask('start');
    expect(env.ask('start')).toEqual({ ok: false, result: 'The timer is already live.' });
    expect(env.ask('resume')).toEqual({ ok: false, result: 'The timer is not paused.' });
    expect(env.ask('adjust', { seconds: 0 })).toMatchObject({ ok: false });
    expect(env.ask('shutdown')).toEqual({ ok: false, result: 'Tavrelin does not know that control action.' });
  });

  it('steps through a live programme as the console does, never ending it', async () => {
    const env = await fresh();
    const session = launch(env, [300, 600, 120]);
    expect(env.ask('previous')).toEqual({ ok: false, result: 'The programme has not started yet.' });
    expect(env.ask('reset')).toEqual({ ok: false, result: 'The programme has not started yet.' });

    const first = env.ask('next');
    expect(first).toMatchObject({ ok: true, result: { programme: { started: true, position: 1, current: { id: session.items[0].id }, next: { id: session.items[1].id } } } });
    expect(env.ask('previous')).toEqual({ ok: false, result: 'This is the first item of the programme.' });
    // Adjusting changes the current item's allocation, as the console's buttons do.
    expect(env.ask('adjust', { seconds: 120 })).toMatchObject({ ok: true, result: { programme: { current: { durationSeconds: 420 } } } });
    expect(env.ask('start')).toEqual({ ok: false, result: 'The timer is already live.' });
    expect(env.ask('next')).toMatchObject({ ok: true, result: { programme: { position: 2, current: { durationSeconds: 600 } }, timer: { durationMs: 600_000 } } });
    expect(env.ask('previous')).toMatchObject({ ok: true, result: { programme: { position: 1 } } });
    // Item 2 was completed when the operator went back: the next upcoming item is 3.
    expect(env.ask('next')).toMatchObject({ ok: true, result: { programme: { position: 3, next: null } } });
    expect(env.ask('next')).toEqual({ ok: false, result: 'This is the last item. End the programme in Tavrelin.' });
    expect(env.live.getActiveSession()?.status).toBe('live');
    expect(env.ask('reset')).toMatchObject({ ok: true, result: { timer: { phase: 'running', durationMs: 120_000 } } });

    const programmeEntries = env.activity.getActivity().filter((e) => e.category === 'programme' && e.action !== 'Programme launched');
    expect(programmeEntries.map((e) => e.action)).toEqual(['Programme started', 'Moved to next item', 'Programme item selected', 'Moved to next item']);
    expect(programmeEntries.every((e) => e.actor === 'Operator (from control)')).toBe(true);
  });

  it('starts the first item with start, and counts the current item again after its countdown was ended', async () => {
    const env = await fresh();
    launch(env, [300, 600]);
    expect(env.ask('start')).toMatchObject({ ok: true, result: { programme: { position: 1 }, timer: { phase: 'running' } } });
    env.timer.timerActions.end();
    expect(env.ask('start')).toMatchObject({ ok: true, result: { timer: { phase: 'running', durationMs: 300_000 } } });
  });

  it('shows and clears the ticker message, and blacks out and identifies every output', async () => {
    const env = await fresh();
    env.outputs.addPhysicalOutput('monitor-1920-0', 'Foyer');
    expect(env.ask('message-show', { text: '  Two minutes  ' })).toMatchObject({ ok: true, result: { message: { text: 'Two minutes', visible: true, fullScreen: false } } });
    expect(env.ask('message-clear')).toMatchObject({ ok: true, result: { message: { text: '', visible: false } } });

    expect(env.ask('blackout', { on: true })).toMatchObject({ ok: true, result: { blackout: true, outputs: [{ blackout: true }, { name: 'Foyer', blackout: true }] } });
    expect(env.ask('blackout', { on: true })).toMatchObject({ ok: true, result: { blackout: true } });
    expect(env.ask('blackout', { on: false })).toMatchObject({ ok: true, result: { blackout: false } });
    expect(env.ask('identify')).toMatchObject({ ok: true });
    expect(env.outputs.getOutputsState().outputs.every((o) => o.identifyUntil === T0 + 5000)).toBe(true);
    // None of these has an activity entry on the operator's buttons either.
    expect(env.activity.getActivity()).toHaveLength(0);
  });

  it('pushes every change made in the app, whoever made it', async () => {
    const env = await fresh();
    const pushes = env.sent.length;
    env.timer.timerActions.start(90);
    await Promise.resolve();
    expect(env.sent).toHaveLength(pushes + 1);
    expect(env.sent.at(-1)).toMatchObject({ timer: { phase: 'running', remainingMs: 90_000 } });
  });

  it('publishes only while remote control is on, at once when it turns on, above the revision the host holds', async () => {
    const env = await fresh();
    env.publisher.stop();
    let tell: ((link: PageLinkInfo | null) => void) | null = null;
    const bridge: Array<{ revision: number; timer: { phase: string } }> = [];
    const opened: string[] = [];
    const link: ControlLink = {
      reply: () => {},
      pushState: () => true,
      pushStateJson: (json) => bridge.push(JSON.parse(json)) > 0,
      watchPageLink: (fn) => {
        tell = fn;
        fn(null);
        return true;
      },
    };
    // Sockets that never open: the bridge carries what is published.
    env.service.publishThroughLink(link, (url) => {
      opened.push(url);
      return { readyState: 0, onopen: null, onclose: null, onerror: null, send: () => {}, close: () => {} };
    });
    env.timer.timerActions.start(90);
    await Promise.resolve();
    expect(bridge).toEqual([]);

    tell!({ url: 'ws://127.0.0.1:47290/v1/page', key: 'page-key', revision: 41 });
    expect(opened).toEqual(['ws://127.0.0.1:47290/v1/page?key=page-key']);
    expect(bridge).toHaveLength(1);
    expect(bridge[0]).toMatchObject({ revision: 42, timer: { phase: 'running' } });
    env.timer.timerActions.pause();
    await Promise.resolve();
    expect(bridge.at(-1)).toMatchObject({ revision: 43, timer: { phase: 'paused' } });

    tell!(null);
    env.timer.timerActions.resume();
    await Promise.resolve();
    expect(bridge).toHaveLength(2);
  });

  it('publishes over the bridge all the time for a host without the page socket', async () => {
    const env = await fresh();
    env.publisher.stop();
    const bridge: string[] = [];
    env.service.publishThroughLink(
      { reply: () => {}, pushState: () => true, pushStateJson: (json) => bridge.push(json) > 0, watchPageLink: () => false },
      () => {
        throw new Error('no socket expected');
      },
    );
    expect(bridge).toHaveLength(1);
  });
});
