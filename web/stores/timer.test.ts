import { describe, expect, it } from 'vitest';
import type { ActivityDraft } from './activityEntries';
import { createTimerEngine } from './timer';
import { DEFAULT_TIMER_STATE, type TimerState } from './timerRules';

function fakeChannel() {
  let stateHandler: ((s: TimerState) => void) | null = null;
  let requestHandler: (() => TimerState | null | undefined) | null = null;
  const published: TimerState[] = [];
  const log: string[] = [];
  return {
    published,
    log,
    deliver: (s: unknown) => stateHandler?.(s as TimerState),
    answerRequest: () => requestHandler?.() ?? null,
    channel: {
      start: () => log.push('start'),
      publish: (s: TimerState) => published.push(s),
      onState: (fn: (s: TimerState) => void) => {
        stateHandler = fn;
      },
      onRequest: (fn: () => TimerState | null | undefined) => {
        requestHandler = fn;
      },
      addWindowPeer: () => {},
    },
  };
}

function setup(opts: { address?: unknown; stored?: unknown; clearedAt?: number } = {}) {
  let clock = 1_000_000;
  const fake = fakeChannel();
  const activity: ActivityDraft[] = [];
  let ids = 0;
  const engine = createTimerEngine({
    channel: fake.channel,
    readAddress: () => opts.address ?? null,
    readStored: () => opts.stored ?? null,
    record: (d) => activity.push(d),
    now: () => clock,
    newSessionId: () => `sc-test-${++ids}`,
    clearedAt: () => opts.clearedAt ?? 0,
  });
  return {
    engine,
    fake,
    activity,
    advance: (ms: number) => {
      clock += ms;
    },
    now: () => clock,
  };
}

describe('timer engine', () => {
  it('publishes every change, notifies subscribers and logs activity', () => {
    const { engine, fake, activity, advance } = setup();
    let notified = 0;
    engine.subscribe(() => notified++);
    notified = 0;
    expect(engine.actions.start(300)).toBe(true);
    advance(30_000);
    expect(engine.actions.pause()).toBe(true);
    expect(fake.published.map((s) => s.revision)).toEqual([1, 2]);
    expect(notified).toBe(2);
    expect(engine.getSnapshot()).toMatchObject({ live: true, endsAt: null, storedRemaining: 270, sessionId: 'sc-test-1' });
    expect(activity.map((a) => a.detail)).toEqual(['05:00 countdown started.', 'Paused with 04:30 remaining.']);
  });

  it('writes nothing while the countdown merely runs', () => {
    const { engine, fake, advance } = setup();
    engine.actions.start(60);
    const before = fake.published.length;
    advance(120_000);
    engine.getSnapshot();
    expect(fake.published.length).toBe(before);
  });

  it('refused actions change nothing and write no entry', () => {
    const { engine, fake, activity } = setup();
    expect(engine.actions.pause()).toBe(false);
    expect(engine.actions.resume()).toBe(false);
    expect(engine.actions.adjust(Number.NaN)).toBe(false);
    expect(fake.published).toEqual([]);
    expect(activity).toEqual([]);
    expect(engine.getSnapshot().revision).toBe(0);
  });

  it('toggle pauses a running timer and resumes a paused one', () => {
    const { engine, activity, advance } = setup();
    engine.actions.start(120);
    advance(1000);
    engine.actions.toggle();
    expect(engine.getSnapshot().endsAt).toBeNull();
    engine.actions.toggle();
    expect(engine.getSnapshot().endsAt).not.toBeNull();
    expect(activity.map((a) => a.action)).toEqual(['Timer started', 'Timer paused', 'Timer resumed']);
  });

  it('a running timer keeps its thresholds when the settings change', () => {
    const { engine } = setup();
    let settings = { warningMode: 'custom', customAmberAt: 400, customBlinkAt: 100 };
    engine.setWarningProvider(() => settings);
    engine.actions.start(1200);
    settings = { warningMode: 'automatic', customAmberAt: 400, customBlinkAt: 100 };
    engine.actions.pause();
    expect(engine.getSnapshot()).toMatchObject({ warningMode: 'custom', customAmberAt: 400, customBlinkAt: 100 });
    engine.actions.setDuration(600);
    expect(engine.getSnapshot()).toMatchObject({ warningMode: 'automatic', customAmberAt: null });
  });

  it('answers state requests only above revision 0', () => {
    const { engine, fake } = setup();
    engine.getSnapshot();
    expect(fake.answerRequest()).toBeNull();
    engine.actions.setDuration(600);
    expect(fake.answerRequest()).toMatchObject({ revision: 1, originalDuration: 600 });
  });

  it('adopts newer records from the channel and ignores echoes and stale copies', () => {
    const { engine, fake } = setup();
    engine.actions.start(600);
    const mine = engine.getSnapshot();
    let notified = 0;
    engine.subscribe(() => notified++);
    notified = 0;
    fake.deliver({ ...mine });
    fake.deliver({ ...mine, revision: mine.revision - 1, message: 'old' });
    expect(notified).toBe(0);
    fake.deliver({ ...mine, revision: mine.revision + 1, message: 'from another window' });
    expect(engine.getSnapshot().message).toBe('from another window');
    expect(notified).toBe(1);
  });

  it('starts from the page address, then lets a newer stored copy win', () => {
    const older = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-old', revision: 9, updatedAt: 500, live: true, storedRemaining: 42 };
    const newer = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-new', revision: 2, updatedAt: 800, live: true, storedRemaining: 7 };
    const { engine, fake } = setup({ address: older, stored: newer });
    expect(engine.getSnapshot()).toMatchObject({ sessionId: 'sc-new', storedRemaining: 7 });
    expect(fake.log).toEqual(['start']);
  });

  it('keeps the address state when the stored copy is older', () => {
    const address = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-new', revision: 1, updatedAt: 800 };
    const stored = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-old', revision: 30, updatedAt: 700 };
    const { engine } = setup({ address, stored });
    expect(engine.getSnapshot().sessionId).toBe('sc-new');
  });

  it('a reload resumes a running countdown from the stored copy with the right time', () => {
    const first = setup();
    first.engine.actions.start(600);
    const stored = JSON.parse(JSON.stringify(first.engine.getSnapshot()));
    const second = setup({ stored });
    second.advance(61_000);
    const s = second.engine.getSnapshot();
    expect(s.endsAt).toBe(stored.endsAt);
    expect((s.endsAt! - second.now()) / 1000).toBe(539);
  });

  it('moves updatedAt forward past an adopted record from a clock ahead of ours', () => {
    const { engine, fake, now } = setup();
    engine.getSnapshot();
    fake.deliver({ ...DEFAULT_TIMER_STATE, sessionId: 'sc-x', revision: 3, updatedAt: now() + 10_000 });
    engine.actions.adjust(60);
    expect(engine.getSnapshot()).toMatchObject({ revision: 4, updatedAt: now() + 10_001 });
  });

  describe('a display address never brings back an ended run', () => {
    const liveRun = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-a', revision: 5, updatedAt: 900_000, live: true, endsAt: 1_500_000, startedAt: 900_000 };
    const ended = { ...liveRun, revision: 6, updatedAt: 950_000, live: false, endsAt: null };
    const laterRunEnded = { ...DEFAULT_TIMER_STATE, sessionId: 'sc-b', revision: 9, updatedAt: 990_000, live: false };
    it.each<[string, { address: unknown; stored: unknown; clearedAt?: number }, Partial<TimerState>]>([
      ['the stored copy ended the same run later', { address: liveRun, stored: ended }, { live: false, revision: 6 }],
      ['a later run ended after it', { address: liveRun, stored: laterRunEnded }, { live: false, sessionId: 'sc-b' }],
      ['the data was cleared after the address was made', { address: liveRun, stored: null, clearedAt: 960_000 }, { live: false, revision: 0 }],
      ['the address is dated far ahead of the clock', { address: { ...liveRun, updatedAt: 1_000_000 + 3_600_000 }, stored: ended }, { live: false, revision: 6 }],
    ])('%s', (_, opts, expected) => {
      const { engine } = setup(opts);
      expect(engine.getSnapshot()).toMatchObject(expected);
    });

    it('a newer address still seeds a window before its channel speaks', () => {
      const { engine } = setup({ address: { ...liveRun, revision: 7, updatedAt: 990_000 }, stored: ended });
      expect(engine.getSnapshot()).toMatchObject({ live: true, revision: 7 });
    });
  });
});
