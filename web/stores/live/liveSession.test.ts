import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const T0 = Date.UTC(2026, 11, 13, 9, 0, 0);

async function fresh() {
  vi.resetModules();
  const live = await import('./liveSession');
  const programmes = await import('../programmes/programmes');
  const timer = await import('../timer');
  const activity = await import('../activity');
  const reports = await import('./reports');
  return { live, programmes, timer, activity, reports };
}

type Env = Awaited<ReturnType<typeof fresh>>;

function makeProgramme(env: Env, durations: number[], fields: { startTime?: string; date?: string } = {}) {
  return env.programmes.create({
    name: 'Sunday service',
    date: fields.date ?? '',
    startTime: fields.startTime ?? '',
    items: durations.map((d, i) => ({ title: `Item ${i + 1}`, durationSeconds: d })),
  });
}

const actions = (env: Env) => env.activity.getActivity().map((e) => e.action);
const statuses = (env: Env) => env.live.getLiveSession()!.items.map((i) => i.status);
const remaining = (env: Env) => env.timer.remainingSeconds(env.timer.getTimerState(), Date.now());

describe('live session store', () => {
  // The first load of the store graph is slow on a busy machine.
  beforeAll(async () => {
    await fresh();
  }, 60_000);

  beforeEach(() => {
    // Windows of earlier tests must not answer this one's timer: no broadcast channel.
    vi.stubGlobal('BroadcastChannel', undefined);
    localStorage.clear();
    vi.useFakeTimers({ now: T0, toFake: ['Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('launching a programme without items returns null and stores nothing', async () => {
    const env = await fresh();
    expect(env.live.launch(makeProgramme(env, []))).toBeNull();
    expect(localStorage.getItem('tavrelin.livesession.v1')).toBeNull();
    expect(actions(env)).not.toContain('Programme launched');
  });

  it('launch waits for the operator; starting the first item drives the one main countdown', async () => {
    const env = await fresh();
    env.timer.timerActions.start(90);
    env.timer.timerActions.setMessage('EVENT STARTING SOON');
    const session = env.live.launch(makeProgramme(env, [300, 600]))!;
    expect(session).toMatchObject({ status: 'live', currentItemId: null, actualStart: T0, scheduledStart: null });
    expect(session.id).toMatch(/^ls-[0-9a-z]+-[0-9a-z]{6}$/);
    expect(session.items[0].id).toMatch(/^lsi-/);
    expect(env.timer.getTimerState()).toMatchObject({ live: false, message: '', originalDuration: 300, storedRemaining: 300, standby: false });

    vi.setSystemTime(T0 + 30_000);
    expect(env.live.startFirstItem()).toBe(true);
    expect(env.live.startFirstItem()).toBe(false);
    const started = env.live.getActiveSession()!;
    expect(started.actualStart).toBe(T0 + 30_000);
    expect(started.items[0]).toMatchObject({ status: 'current', actualStart: T0 + 30_000 });
    expect(env.timer.getTimerState()).toMatchObject({ live: true, originalDuration: 300 });
    expect(actions(env).slice(-2)).toEqual(['Timer started', 'Programme started']);
    expect(JSON.parse(localStorage.getItem('tavrelin.livesession.v1')!).currentItemId).toBe(started.items[0].id);
  });

  it.each([
    ['an idle timer left at a quick timer length', false, ['Programme launched']],
    ['a Quick Timer still counting', true, ['Timer reset', 'Programme launched']],
  ])('launch over %s sets the main timer to the first item, idle, and names it in the log', async (_label, counting, written) => {
    const env = await fresh();
    env.timer.timerActions.setDuration(1200);
    if (counting) env.timer.timerActions.start();
    const before = actions(env).length;
    env.live.launch(makeProgramme(env, [60, 600]));
    expect(env.timer.getTimerState()).toMatchObject({ live: false, originalDuration: 60, storedRemaining: 60, endsAt: null });
    expect(actions(env).slice(before)).toEqual(written);
    expect(env.activity.getActivity().at(-1)!.detail).toBe('Sunday service opened in the operator console and is ready to start. Main timer set to 01:00 for Item 1.');
  });

  it.each([
    ['chosen in the programme column', (env: Env, ids: string[]) => env.live.goToItem(ids[0])],
    ['by "Next item"', (env: Env) => env.live.nextItem()],
  ])('the first item to begin %s starts the programme as "Start first item" does', async (_label, begin) => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [300, 600]));
    env.timer.timerActions.start(90);
    env.timer.timerActions.setMessage('EVENT STARTING SOON');
    const ids = env.live.getLiveSession()!.items.map((i) => i.id);
    vi.setSystemTime(T0 + 45_000);
    expect(begin(env, ids)).toBe(true);
    const session = env.live.getActiveSession()!;
    expect(session.actualStart).toBe(T0 + 45_000);
    expect(session.items[0]).toMatchObject({ status: 'current', actualStart: T0 + 45_000 });
    expect(env.timer.getTimerState()).toMatchObject({ live: true, message: '', originalDuration: 300 });
    expect(env.activity.getActivity().at(-1)).toMatchObject({ action: 'Programme started', detail: 'Sunday service started. Current item: Item 1.' });
    expect(actions(env)).not.toContain('Programme item selected');
    expect(actions(env)).not.toContain('Moved to next item');
  });

  it('a later item chosen first starts the programme there and records the items before it as skipped', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60, 60]));
    const ids = env.live.getLiveSession()!.items.map((i) => i.id);
    vi.setSystemTime(T0 + 5_000);
    env.live.goToItem(ids[2]);
    expect(statuses(env)).toEqual(['skipped', 'skipped', 'current']);
    expect(env.live.getActiveSession()!.actualStart).toBe(T0 + 5_000);
    expect(env.activity.getActivity().at(-1)!.detail).toBe('Sunday service started. Current item: Item 3.');
  });

  it('selecting item 5 while item 2 is current skips 3 and 4; selecting item 1 runs it again with fresh times', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60, 60, 60, 60]));
    env.live.startFirstItem();
    vi.setSystemTime(T0 + 10_000);
    env.live.nextItem();
    const ids = env.live.getLiveSession()!.items.map((i) => i.id);
    vi.setSystemTime(T0 + 25_000);
    expect(env.live.goToItem(ids[4])).toBe(true);
    expect(statuses(env)).toEqual(['completed', 'completed', 'skipped', 'skipped', 'current']);
    expect(env.live.getLiveSession()!.items[1]).toMatchObject({ actualDuration: 15, actualEnd: T0 + 25_000 });
    expect(env.live.goToItem(ids[4])).toBe(false);

    vi.setSystemTime(T0 + 40_000);
    env.live.goToItem(ids[0]);
    const items = env.live.getLiveSession()!.items;
    expect(statuses(env)).toEqual(['current', 'completed', 'skipped', 'skipped', 'completed']);
    expect(items[0]).toMatchObject({ actualStart: T0 + 40_000, actualEnd: null, actualDuration: null });
    expect(actions(env).filter((a) => a === 'Programme item selected')).toHaveLength(2);
  });

  it('nextItem on the last item completes it and keeps it as the current id without beginning anything', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60]));
    env.live.startFirstItem();
    env.live.nextItem();
    const before = actions(env).length;
    const runId = env.timer.getTimerState().sessionId;
    vi.setSystemTime(T0 + 5_000);
    expect(env.live.nextItem()).toBe(true);
    const session = env.live.getLiveSession()!;
    expect(session.currentItemId).toBe(session.items[1].id);
    expect(session.items[1]).toMatchObject({ status: 'completed', actualDuration: 5 });
    expect(actions(env).length).toBe(before);
    expect(env.timer.getTimerState().sessionId).toBe(runId);
  });

  it('previousItem is refused on the first item and goes back one otherwise', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60]));
    env.live.startFirstItem();
    expect(env.live.previousItem()).toBe(false);
    env.live.nextItem();
    expect(env.live.previousItem()).toBe(true);
    expect(statuses(env)).toEqual(['current', 'completed']);
  });

  it.each([
    ['one id missing', (ids: string[]) => ids.slice(0, 2)],
    ['one extra id', (ids: string[]) => [...ids, 'lsi-x']],
    ['a duplicate', (ids: string[]) => [ids[0], ids[0], ids[1]]],
    ['a non-upcoming id', (ids: string[], current: string) => [current, ids[1], ids[2]]],
  ])('reorderUpcoming with %s returns false and changes nothing', async (_label, build) => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60, 60, 60]));
    env.live.startFirstItem();
    const session = env.live.getLiveSession()!;
    const upcoming = session.items.slice(1).map((i) => i.id);
    expect(env.live.reorderUpcoming(build(upcoming, session.items[0].id))).toBe(false);
    expect(env.live.getLiveSession()).toBe(session);
  });

  it('reorderUpcoming moves only upcoming items, inside their own positions', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [60, 60, 60, 60]));
    env.live.startFirstItem();
    const ids = env.live.getLiveSession()!.items.map((i) => i.id);
    env.live.goToItem(ids[2]);
    // 1 completed, 2 skipped, 3 current, 4 upcoming: only 4 is upcoming
    expect(env.live.reorderUpcoming([ids[3]])).toBe(true);
    expect(env.live.getLiveSession()!.items.map((i) => i.id)).toEqual(ids);
    expect(actions(env)).toContain('Upcoming programme reordered');
  });

  it('adjust −600 on a 300 s allocation leaves the allocation at 0 and the timer in overtime', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [300]));
    env.live.startFirstItem();
    env.live.adjust(-600);
    expect(env.live.getLiveSession()!.items[0].adjustedDuration).toBe(0);
    expect(remaining(env)).toBe(-300);
    expect(env.timer.timerPhase(env.timer.getTimerState(), Date.now())).toBe('overtime');
  });

  it('resetItem restarts from the plan', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [300]));
    env.live.startFirstItem();
    env.live.adjust(120);
    vi.setSystemTime(T0 + 50_000);
    expect(env.live.resetItem()).toBe(true);
    expect(env.live.getLiveSession()!.items[0]).toMatchObject({ adjustedDuration: 300, actualStart: T0 + 50_000 });
    expect(remaining(env)).toBe(300);
  });

  describe('resumeSession', () => {
    it.each([
      ['a reload mid-item keeps the running countdown', (_env: Env) => {}, 240],
      ['a paused countdown of the item stays paused', (env: Env) => env.timer.timerActions.pause(), 240],
      ['a Quick Timer started meanwhile is replaced by the item', (env: Env) => env.timer.timerActions.start(45), 400],
      ['an ended countdown restarts with the allocation', (env: Env) => env.timer.timerActions.end(), 400],
    ])('%s', async (_label, meanwhile, expected) => {
      let env = await fresh();
      env.live.launch(makeProgramme(env, [300]));
      env.live.startFirstItem();
      env.live.adjust(100);
      vi.setSystemTime(T0 + 160_000);
      meanwhile(env);
      env = await fresh(); // the window reloads: everything is read back from storage
      expect(env.live.resumeSession()).toBe(true);
      expect(Math.round(remaining(env))).toBe(expected);
    });

    it('restarts with the plan when the allocation is 0', async () => {
      const env = await fresh();
      env.live.launch(makeProgramme(env, [300]));
      env.live.startFirstItem();
      env.live.adjust(-300);
      env.timer.timerActions.end();
      env.live.resumeSession();
      expect(remaining(env)).toBe(300);
    });
  });

  it('ending with 3 upcoming items and none current marks them not run, writes one report and completes the programme', async () => {
    const env = await fresh();
    const programme = makeProgramme(env, [60, 60, 60]);
    env.programmes.setStatus(programme.id, 'ready');
    env.live.launch(programme);
    vi.setSystemTime(T0 + 1_000);
    expect(env.live.endProgramme()).toBe(true);
    const session = env.live.getLiveSession()!;
    expect(session).toMatchObject({ status: 'completed', actualEnd: T0 + 1_000, currentItemId: null });
    expect(statuses(env)).toEqual(['not-run', 'not-run', 'not-run']);
    expect(env.reports.getReports().map((r) => r.id)).toEqual([session.id]);
    expect(env.programmes.getProgramme(programme.id)!.status).toBe('completed');
    expect(actions(env)).toContain('Programme ended');
    expect(env.timer.getTimerState()).toMatchObject({ live: false, message: '', standby: true });
    expect(env.live.endProgramme()).toBe(false);
    expect(env.live.getActiveSession()).toBeNull();
  });

  it('a completed session missing from the reports is reported when a window loads the store, once', async () => {
    let env = await fresh();
    env.live.launch(makeProgramme(env, [60]));
    env.live.startFirstItem();
    env.live.endProgramme();
    const id = env.live.getLiveSession()!.id;
    localStorage.removeItem('tavrelin.reports.v1');
    env = await fresh();
    env.live.getLiveSession();
    env = await fresh();
    env.live.getLiveSession();
    expect(JSON.parse(localStorage.getItem('tavrelin.reports.v1')!).map((r: { id: string }) => r.id)).toEqual([id]);
  });

  it('endRecoveredProgramme ends at the later of the item start and the last change, without an ended entry', async () => {
    let env = await fresh();
    env.live.launch(makeProgramme(env, [600, 600]));
    env.live.startFirstItem();
    vi.setSystemTime(T0 + 120_000);
    env.live.adjust(60); // last change
    vi.setSystemTime(T0 + 3_600_000); // the application starts again an hour later
    env = await fresh();
    expect(env.live.endRecoveredProgramme()).toBe(true);
    const session = env.live.getLiveSession()!;
    expect(session.actualEnd).toBe(T0 + 120_000);
    expect(session.items[0]).toMatchObject({ status: 'completed', actualDuration: 120 });
    expect(statuses(env)).toEqual(['completed', 'not-run']);
    expect(env.reports.getReports()).toHaveLength(1);
    expect(actions(env)).not.toContain('Programme ended');
  });

  it('the start-up clean-up ends only the work marked as left, never a programme or timer started since', async () => {
    let env = await fresh();
    env.live.launch(makeProgramme(env, [600]));
    env.live.startFirstItem();
    const leftId = env.live.getLiveSession()!.id;
    env = await fresh(); // the application starts again
    const work = await import('../liveWork');
    const mark = work.markLiveWork();
    expect(mark.sessionId).toBe(leftId);

    // The operator ends it and launches again before the host has answered.
    env.live.endProgramme();
    const next = env.live.launch(makeProgramme(env, [300]))!;
    work.endLeftoverLiveWork(mark);
    expect(env.live.getLiveSession()).toMatchObject({ id: next.id, status: 'live' });

    // Nothing live at the mark: a timer started afterwards keeps running.
    env.live.endProgramme();
    const idle = work.markLiveWork();
    env.timer.timerActions.start(120);
    work.endLeftoverLiveWork(idle);
    expect(env.timer.getTimerState().live).toBe(true);

    // A timer live at the mark, with nothing started since, is ended.
    work.endLeftoverLiveWork(work.markLiveWork());
    expect(env.timer.getTimerState().live).toBe(false);
  });

  it('a reload early in a run keeps the work this run started, and still ends what the last run left', async () => {
    // The last run left a programme live; this run started an hour later.
    let env = await fresh();
    env.live.launch(makeProgramme(env, [600]));
    env.live.startFirstItem();
    const runStart = Date.now() + 3_600_000;
    vi.setSystemTime(runStart);
    env = await fresh();
    let work = await import('../liveWork');
    work.endLeftoverLiveWork(work.markLiveWork(), runStart);
    expect(env.live.getLiveSession()!.status).toBe('completed');

    // This run's first page starts a programme and a reload comes before the
    // run was noted: the new page's mark holds this run's work.
    vi.setSystemTime(runStart + 40);
    env.live.launch(makeProgramme(env, [300]));
    env.live.startFirstItem();
    const mine = env.live.getLiveSession()!.id;
    env = await fresh();
    work = await import('../liveWork');
    work.endLeftoverLiveWork(work.markLiveWork(), runStart);
    expect(env.live.getLiveSession()).toMatchObject({ id: mine, status: 'live' });

    // The same for a timer of its own.
    env.live.endProgramme();
    env.timer.timerActions.start(120);
    env = await fresh();
    work = await import('../liveWork');
    work.endLeftoverLiveWork(work.markLiveWork(), runStart);
    expect(env.timer.getTimerState().live).toBe(true);
    // Without a known start, it is taken for a leftover as before.
    work.endLeftoverLiveWork(work.markLiveWork(), null);
    expect(env.timer.getTimerState().live).toBe(false);
  });

  it('start begins the first item at once and keeps the timer message', async () => {
    const env = await fresh();
    env.timer.timerActions.setMessage('WELCOME');
    const session = env.live.start(makeProgramme(env, [120, 60]))!;
    expect(session.items[0].status).toBe('current');
    expect(env.timer.getTimerState()).toMatchObject({ live: true, originalDuration: 120, message: 'WELCOME' });
    expect(env.activity.getActivity().at(-1)).toMatchObject({ action: 'Programme started', detail: 'Sunday service started with 2 items. Current item: Item 1.' });
  });

  it('updateSchedule re-aims a paused pre-event countdown and keeps it paused; refused once an item runs', async () => {
    const env = await fresh();
    const programme = makeProgramme(env, [60], { date: '2026-12-13', startTime: '10:00' });
    env.live.launch(programme);
    env.timer.timerActions.start(600);
    env.timer.timerActions.setMessage('EVENT STARTING SOON');
    env.timer.timerActions.pause();
    const later = env.programmes.update(programme.id, { name: 'Evening service', startTime: '10:30' })!;
    expect(env.live.updateSchedule(later)).toBe(true);
    const scheduled = env.live.getActiveSession()!.scheduledStart!;
    expect(env.live.getActiveSession()!.programmeName).toBe('Evening service');
    const state = env.timer.getTimerState();
    expect(state).toMatchObject({ message: 'EVENT STARTING SOON', endsAt: null, live: true });
    expect(state.storedRemaining).toBe(Math.ceil((scheduled - Date.now()) / 1000));

    const past = env.programmes.update(programme.id, { startTime: '00:01' })!;
    env.live.updateSchedule(past);
    expect(env.timer.getTimerState().live).toBe(false);

    env.live.startFirstItem();
    expect(env.live.updateSchedule(programme)).toBe(false);
  });

  it('an approved plan recovering 90 seconds logs 2 minutes and leaves the timer alone', async () => {
    const env = await fresh();
    env.live.launch(makeProgramme(env, [300, 600, 300]));
    env.live.startFirstItem();
    const before = env.timer.getTimerState();
    const [, second, third] = env.live.getLiveSession()!.items;
    const changes = [
      { itemId: second.id, title: second.title, fromSeconds: 600, toSeconds: 540, action: 'shorten' as const },
      { itemId: third.id, title: third.title, fromSeconds: 300, toSeconds: 270, action: 'shorten' as const },
    ];
    expect(env.live.applyRecovery(changes)).toBe(true);
    expect(env.activity.getActivity().at(-1)).toMatchObject({
      action: 'Zazuz Idev plan approved',
      detail: '2 upcoming items were adjusted to recover 2 minutes.',
    });
    expect(env.live.getLiveSession()!.items.map((i) => i.adjustedDuration)).toEqual([300, 540, 270]);
    expect(env.timer.getTimerState()).toBe(before);
    expect(env.live.applyRecovery(changes.map((c) => ({ ...c, fromSeconds: c.toSeconds, toSeconds: c.toSeconds + 1 })))).toBe(false);
  });
});
