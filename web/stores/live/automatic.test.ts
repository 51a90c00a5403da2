import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

// 10:00 local time on a fixed day.
const TEN = new Date(2026, 11, 13, 10, 0, 0).getTime();
const MIN = 60_000;

async function fresh() {
  vi.resetModules();
  return {
    automatic: await import('./automatic'),
    live: await import('./liveSession'),
    programmes: await import('../programmes/programmes'),
    timer: await import('../timer'),
    activity: await import('../activity'),
  };
}

type Env = Awaited<ReturnType<typeof fresh>>;

function scheduled(env: Env, fields: { autoStart?: boolean; autoStop?: boolean; status?: 'draft' | 'ready'; startTime?: string; name?: string } = {}) {
  const p = env.programmes.create({
    name: fields.name ?? 'Morning service',
    date: '2026-12-13',
    startTime: fields.startTime ?? '10:00',
    items: [
      { title: 'Welcome', durationSeconds: 600 },
      { title: 'Talk', durationSeconds: 1200 },
    ],
  });
  env.programmes.update(p.id, { autoStart: fields.autoStart ?? true, autoStop: fields.autoStop ?? false, status: fields.status ?? 'ready' });
  return env.programmes.getProgramme(p.id)!;
}

const notices = (env: Env) => env.automatic.automaticNotices.getSnapshot().map((n) => `${n.title}: ${n.message}`);

describe('automatic start and stop', () => {
  // The first load of the store graph is slow on a busy machine.
  beforeAll(async () => {
    await fresh();
  }, 60_000);

  beforeEach(() => {
    vi.stubGlobal('BroadcastChannel', undefined);
    localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it.each([
    ['4 minutes late', 4 * MIN, true],
    ['exactly 5 minutes late', 5 * MIN, true],
    ['6 minutes late', 6 * MIN, false],
    ['1 minute early', -MIN, false],
  ])('a ready Auto Start programme %s', async (_label, late, starts) => {
    vi.useFakeTimers({ now: TEN + late, toFake: ['Date'] });
    const env = await fresh();
    const p = scheduled(env);
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()?.programmeId ?? null).toBe(starts ? p.id : null);
    if (starts) {
      expect(env.live.getActiveSession()!.items[0].status).toBe('current');
      expect(notices(env)).toEqual(['Programme started: Morning service started automatically.']);
    }
  });

  it.each([
    ['a draft', { status: 'draft' as const }],
    ['without Auto Start', { autoStart: false }],
  ])('%s is never started', async (_label, fields) => {
    vi.useFakeTimers({ now: TEN + MIN, toFake: ['Date'] });
    const env = await fresh();
    scheduled(env, fields);
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).toBeNull();
  });

  it.each([
    ['in guest mode', { signedIn: false, guest: true, organisationId: 'org-a', role: 'planner' as const }, false],
    ['signed in to another workspace', { signedIn: true, guest: false, organisationId: 'org-b', role: 'owner' as const }, false],
    ['signed in to its workspace', { signedIn: true, guest: false, organisationId: 'org-a', role: 'viewer' as const }, true],
  ])('a workspace programme is only considered while visible: %s', async (_label, access, starts) => {
    vi.useFakeTimers({ now: TEN + MIN, toFake: ['Date'] });
    const env = await fresh();
    const programmeAccess = await import('../programmes/programmeAccess');
    programmeAccess.setProgrammeAccess({ signedIn: true, guest: false, organisationId: 'org-a', role: 'planner' });
    const p = scheduled(env);
    env.programmes.update(p.id, { syncOrganisationId: 'org-a' });
    programmeAccess.setProgrammeAccess(access);
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()?.programmeId ?? null).toBe(starts ? p.id : null);
  });

  it('picks the earliest due programme', async () => {
    vi.useFakeTimers({ now: TEN + 2 * MIN, toFake: ['Date'] });
    const env = await fresh();
    scheduled(env, { name: 'Later', startTime: '10:01' });
    const early = scheduled(env, { name: 'Earlier', startTime: '09:59' });
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()!.programmeId).toBe(early.id);
  });

  it('a Quick Timer blocks the start once; it is not retried in this page load, even after the timer ends', async () => {
    vi.useFakeTimers({ now: TEN + MIN, toFake: ['Date'] });
    let env = await fresh();
    scheduled(env);
    env.timer.timerActions.start(300);
    env.automatic.runAutomaticCheck();
    env.automatic.runAutomaticCheck();
    expect(notices(env)).toEqual(['Auto Start blocked: Morning service could not start because another timer is live.']);
    expect(env.activity.getActivity().filter((e) => e.action === 'Automatic start blocked')).toHaveLength(1);
    env.timer.timerActions.end();
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).toBeNull();
    env = await fresh(); // reloaded page: tried again
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).not.toBeNull();
  });

  it.each([
    ['running', false],
    ['paused', true],
  ])('a %s countdown to the scheduled start gives way: it ends and the programme starts without its message', async (_label, paused) => {
    vi.useFakeTimers({ now: TEN - 2 * MIN, toFake: ['Date'] });
    const env = await fresh();
    const p = scheduled(env);
    env.timer.timerActions.start(120);
    env.timer.timerActions.setMessage(env.live.PRE_EVENT_MESSAGE);
    if (paused) env.timer.timerActions.pause();
    vi.setSystemTime(TEN + 1000);
    env.automatic.runAutomaticCheck();
    const session = env.live.getActiveSession();
    expect(session?.programmeId).toBe(p.id);
    expect(session!.items[0].status).toBe('current');
    const timer = env.timer.getTimerState();
    expect(timer).toMatchObject({ live: true, message: '', originalDuration: 600 });
    expect(timer.endsAt).toBe(TEN + 1000 + 600_000);
    expect(notices(env)).toEqual(['Programme started: Morning service started automatically.']);
    const actions = env.activity.getActivity().map((e) => e.action);
    expect(actions).not.toContain('Automatic start blocked');
    expect(actions).toContain('Timer ended');
  });

  it('a countdown carrying another message is a timer like any other and blocks the start', async () => {
    vi.useFakeTimers({ now: TEN + MIN, toFake: ['Date'] });
    const env = await fresh();
    scheduled(env);
    env.timer.timerActions.start(600);
    env.timer.timerActions.setMessage('WELCOME');
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).toBeNull();
    expect(env.timer.getTimerState().message).toBe('WELCOME');
  });

  it('Auto Stop ends a live programme at its planned finish, in the middle of an item, once', async () => {
    vi.useFakeTimers({ now: TEN, toFake: ['Date'] });
    const env = await fresh();
    const p = scheduled(env, { autoStart: false, autoStop: true });
    env.live.launch(p);
    env.live.startFirstItem();
    vi.setSystemTime(TEN + 29 * MIN);
    env.live.nextItem();
    vi.setSystemTime(TEN + 30 * MIN - 1);
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).not.toBeNull();
    vi.setSystemTime(TEN + 30 * MIN);
    env.automatic.runAutomaticCheck();
    const session = env.live.getLiveSession()!;
    expect(session.status).toBe('completed');
    expect(session.items.map((i) => i.status)).toEqual(['completed', 'completed']);
    expect(session.items[1].actualDuration).toBe(60);
    expect(notices(env)).toEqual(['Programme stopped: Morning service reached its planned finish.']);
    expect(env.activity.getActivity().map((e) => e.action)).toContain('Programme stopped automatically');
    // Starting nothing afterwards: the programme is completed now.
    env.automatic.runAutomaticCheck();
    expect(env.live.getActiveSession()).toBeNull();
  });
});
