import { describe, expect, it } from 'vitest';
import {
  acceptIncoming,
  applyWrite,
  DEFAULT_TIMER_STATE,
  evaluateTimer,
  timerColour,
  timerColourStyle,
  timerPhase,
  timerStateFromHash,
  timerStateToHash,
  transitions,
  warningFieldsFrom,
  warningThresholds,
  AUTOMATIC_WARNING,
  type TimerState,
} from './timerRules';

const base = (over: Partial<TimerState> = {}): TimerState => ({ ...DEFAULT_TIMER_STATE, ...over });
const NOW = 1_700_000_000_000;

describe('warning thresholds and colour', () => {
  it.each([
    // minutes, remaining → colour
    [4, 241, 'green'],
    [4, 121, 'green'],
    [4, 120, 'amber-pulse'],
    [20, 301, 'green'],
    [20, 300, 'amber'],
    [20, 181, 'amber'],
    [20, 180, 'amber-pulse'],
    [61, 901, 'green'],
    [61, 900, 'amber'],
    [61, 300, 'amber-pulse'],
    [61, 0, 'red'],
    [61, -10, 'red'],
  ])('a %s-minute timer with %ss remaining is %s', (minutes, remaining, colour) => {
    const state = base({ originalDuration: minutes * 60, storedRemaining: remaining });
    expect(timerColour(state, NOW)).toBe(colour);
  });

  it('a 4-minute timer never shows plain amber', () => {
    expect(warningThresholds(base({ originalDuration: 240 }))).toEqual({ amberAt: null, blinkAt: 120 });
  });

  it.each([
    [300, 30, 'uses both custom values', { amberAt: 300, blinkAt: 30 }],
    [300, 0, 'falls back when blink is zero', { amberAt: 600, blinkAt: 300 }],
    [null, 60, 'falls back when amber is missing', { amberAt: 600, blinkAt: 300 }],
  ])('custom amber %s and blink %s %s', (amber, blink, _label, expected) => {
    const state = base({ originalDuration: 3600, warningMode: 'custom', customAmberAt: amber, customBlinkAt: blink });
    expect(warningThresholds(state)).toEqual(expected);
  });

  it('copies custom settings only when both thresholds are set', () => {
    expect(warningFieldsFrom({ warningMode: 'custom', customAmberAt: 300, customBlinkAt: 120 })).toEqual({ warningMode: 'custom', customAmberAt: 300, customBlinkAt: 120 });
    expect(warningFieldsFrom({ warningMode: 'custom', customAmberAt: 300, customBlinkAt: 0 })).toEqual(AUTOMATIC_WARNING);
    expect(warningFieldsFrom({ warningMode: 'automatic', customAmberAt: 300, customBlinkAt: 120 })).toEqual(AUTOMATIC_WARNING);
    expect(warningFieldsFrom(null)).toEqual(AUTOMATIC_WARNING);
  });

  it('pulses amber-pulse and red unless the pulse setting is off', () => {
    const colours = { green: '#0f0', amber: '#fa0', red: '#f00' };
    expect(timerColourStyle('amber-pulse', colours, true)).toEqual({ color: '#fa0', pulse: true });
    expect(timerColourStyle('red', colours, false)).toEqual({ color: '#f00', pulse: false });
    expect(timerColourStyle('amber', colours, true)).toEqual({ color: '#fa0', pulse: false });
  });
});

describe('phase', () => {
  it.each<[string, Partial<TimerState>, string]>([
    ['default', {}, 'idle'],
    ['running', { live: true, endsAt: NOW + 5000 }, 'running'],
    ['paused', { live: true, storedRemaining: 5 }, 'paused'],
    ['paused below zero is overtime', { live: true, storedRemaining: -5 }, 'overtime'],
    ['running past zero', { live: true, endsAt: NOW - 1 }, 'overtime'],
    ['exactly zero', { live: true, endsAt: NOW }, 'overtime'],
  ])('%s', (_label, over, phase) => {
    expect(timerPhase(base(over), NOW)).toBe(phase);
  });

  it('a paused timer at -5 seconds is red', () => {
    expect(evaluateTimer(base({ live: true, storedRemaining: -5 }), NOW)).toMatchObject({ phase: 'overtime', colour: 'red', clock: '-00:05' });
  });
});

describe('accept rule', () => {
  const current = base({ sessionId: 'sc-a', revision: 5, updatedAt: 1000 });
  it.each<[string, Record<string, unknown> | unknown, boolean]>([
    ['same run, higher revision', { sessionId: 'sc-a', revision: 6, updatedAt: 900 }, true],
    ['same run, same revision (echo)', { ...current }, false],
    ['same run, lower revision', { sessionId: 'sc-a', revision: 4, updatedAt: 5000 }, false],
    ['new run, later updatedAt', { sessionId: 'sc-b', revision: 1, updatedAt: 1001 }, true],
    ['new run, earlier updatedAt', { sessionId: 'sc-b', revision: 99, updatedAt: 999 }, false],
    ['new run, same updatedAt, higher revision', { sessionId: 'sc-b', revision: 6, updatedAt: 1000 }, true],
    ['new run, same updatedAt, lower revision', { sessionId: 'sc-b', revision: 2, updatedAt: 1000 }, false],
    ['no revision', { sessionId: 'sc-b', updatedAt: 9999 }, false],
    ['revision not a number', { sessionId: 'sc-b', revision: '7', updatedAt: 9999 }, false],
    ['not an object', 'sc-b', false],
    ['null', null, false],
    ['array', [1, 2], false],
  ])('%s', (_label, incoming, wins) => {
    expect(acceptIncoming(current, incoming) !== null).toBe(wins);
  });

  it('two windows that wrote the same revision at the same instant converge on one record', () => {
    // Pause in one tab, +5 min in the other, both from revision 5 at 2000 ms.
    const start = base({ sessionId: 'sc-a', revision: 5, updatedAt: 1000, live: true, endsAt: 900_000 });
    const paused = applyWrite(start, { endsAt: null, storedRemaining: 400, pausedAt: 2000 }, 2000);
    const extended = applyWrite(start, { endsAt: 1_200_000 }, 2000);
    const pausedTakes = acceptIncoming(paused, extended);
    const extendedTakes = acceptIncoming(extended, paused);
    // Exactly one side adopts the other, so both end on the same record.
    expect([pausedTakes, extendedTakes].filter((r) => r !== null)).toHaveLength(1);
    const finalA = pausedTakes ?? paused;
    const finalB = extendedTakes ?? extended;
    expect(finalA).toEqual(finalB);
  });

  it('on the same run, a later change time settles an equal revision', () => {
    expect(acceptIncoming(current, { ...current, updatedAt: 1001, live: true })).not.toBeNull();
    expect(acceptIncoming(current, { ...current, updatedAt: 999, live: true })).toBeNull();
  });

  it('lays a winning record over the default state and repairs bad fields', () => {
    const adopted = acceptIncoming(DEFAULT_TIMER_STATE, { revision: 3, updatedAt: 50, live: 'yes', endsAt: 'soon', displayMode: 'poster', extra: 1 });
    expect(adopted).toEqual({ ...DEFAULT_TIMER_STATE, revision: 3, updatedAt: 50 });
  });
});

describe('write rule', () => {
  it('raises the revision and keeps updatedAt strictly increasing even when the clock goes back', () => {
    const s1 = applyWrite(base({ revision: 2, updatedAt: 5000 }), { message: 'x' }, 4000);
    expect(s1).toMatchObject({ revision: 3, updatedAt: 5001, message: 'x' });
    const s2 = applyWrite(s1, {}, 9000);
    expect(s2).toMatchObject({ revision: 4, updatedAt: 9000 });
  });
});

describe('transitions', () => {
  const ctx = { now: NOW, sessionId: 'sc-new', warning: { ...AUTOMATIC_WARNING } };

  it.each([
    [0, 1],
    [0.4, 1],
    [89.6, 90],
  ])('start with %s seconds counts %s', (input, seconds) => {
    const t = transitions.start(base(), input, ctx);
    expect(t.changes).toMatchObject({ originalDuration: seconds, storedRemaining: seconds, endsAt: NOW + seconds * 1000, live: true, sessionId: 'sc-new' });
  });

  it('setDuration rounds 89.6 to 90 and keeps the message', () => {
    const t = transitions.setDuration(base({ message: 'HELLO', live: true, endsAt: NOW }), 89.6, AUTOMATIC_WARNING);
    expect(t?.changes).toMatchObject({ originalDuration: 90, storedRemaining: 90, live: false, endsAt: null });
    expect(t?.changes).not.toHaveProperty('message');
    expect(transitions.setDuration(base(), Number.NaN, AUTOMATIC_WARNING)).toBeNull();
  });

  it('start without seconds uses the set duration and logs the clock', () => {
    const t = transitions.start(base({ originalDuration: 300 }), undefined, ctx);
    expect(t.changes.endsAt).toBe(NOW + 300_000);
    expect(t.activity).toEqual({ category: 'timer', action: 'Timer started', detail: '05:00 countdown started.' });
  });

  it('pause does nothing on an idle timer; resume does nothing after a reset', () => {
    expect(transitions.pause(base(), NOW)).toBeNull();
    const reset = applyWrite(base({ live: true, storedRemaining: 30 }), transitions.reset(base({ live: true })).changes, NOW);
    expect(transitions.resume(reset, NOW)).toBeNull();
  });

  it('pause stores the fractional remaining time; resume sets a new end', () => {
    const running = base({ live: true, endsAt: NOW + 83_400 });
    const paused = transitions.pause(running, NOW);
    expect(paused?.changes).toEqual({ storedRemaining: 83.4, endsAt: null, pausedAt: NOW });
    expect(paused?.activity?.detail).toBe('Paused with 01:23 remaining.');
    const resumed = transitions.resume(base({ live: true, storedRemaining: 83.4, pausedAt: NOW - 1 }), NOW);
    expect(resumed?.changes).toEqual({ endsAt: NOW + 83_400, pausedAt: null });
    expect(resumed?.activity?.detail).toBe('Resumed with 01:23 remaining.');
  });

  it('adjust moves storedRemaining while paused and endsAt while running, without clamping', () => {
    expect(transitions.adjust(base({ live: true, storedRemaining: 30 }), 60)?.changes).toEqual({ storedRemaining: 90 });
    expect(transitions.adjust(base({ live: true, endsAt: NOW + 30_000 }), 60)?.changes).toEqual({ endsAt: NOW + 90_000 });
    expect(transitions.adjust(base({ live: true, storedRemaining: 30 }), -300)?.changes).toEqual({ storedRemaining: -270 });
    expect(transitions.adjust(base(), 60)?.activity?.detail).toBe('01:00 added.');
    expect(transitions.adjust(base(), -300)?.activity?.detail).toBe('05:00 removed.');
  });

  it.each([
    ['reset', { action: 'Timer reset', detail: 'Returned to 10:00.' }],
    ['end', { action: 'Timer ended', detail: 'The active timer was ended.' }],
    ['shutdown', null],
  ] as const)('%s stops the timer, restores the set duration and clears the message', (name, activity) => {
    const t = transitions[name](base({ originalDuration: 600, storedRemaining: 12, live: true, endsAt: NOW, startedAt: NOW, message: 'M', displayMode: 'message' }));
    expect(t.changes).toEqual({ storedRemaining: 600, endsAt: null, startedAt: null, pausedAt: null, live: false, message: '', displayMode: 'timer' });
    expect(t.activity === null ? null : { action: t.activity.action, detail: t.activity.detail }).toEqual(activity);
  });

  it('standBy stops the timer and sends the displays to standby until a timer is set or started', () => {
    const live = base({ originalDuration: 600, storedRemaining: 12, live: true, endsAt: NOW, message: 'M', displayMode: 'message' });
    const t = transitions.standBy(live);
    expect(t.changes).toMatchObject({ standby: true, live: false, endsAt: null, storedRemaining: 600, message: '', displayMode: 'timer' });
    expect(t.activity).toBeNull();
    const standing = applyWrite(live, t.changes, NOW);
    // Pausing, adjusting, messages and a reset keep the standby look; setting or starting a timer ends it.
    for (const kept of [transitions.adjust(standing, 60), transitions.reset(standing), transitions.setMessage(standing, 'THANK YOU')]) {
      expect(applyWrite(standing, kept!.changes, NOW).standby).toBe(true);
    }
    expect(transitions.setDuration(standing, 300, AUTOMATIC_WARNING)!.changes.standby).toBe(false);
    expect(transitions.start(standing, undefined, ctx).changes.standby).toBe(false);
  });

  it('messages switch the display mode', () => {
    expect(transitions.setMessage(base(), 'WRAP UP').changes).toEqual({ message: 'WRAP UP', displayMode: 'timer' });
    expect(transitions.showMessage(base(), 'WELCOME').changes).toEqual({ message: 'WELCOME', displayMode: 'message' });
    expect(transitions.clearMessage().changes).toEqual({ message: '', displayMode: 'timer' });
  });
});

describe('page address state', () => {
  it('round-trips a state with characters that need encoding', () => {
    const state = base({ revision: 4, message: 'Q&A #2 = 100% "live"' });
    expect(timerStateFromHash(timerStateToHash(state))).toEqual(state);
  });
  it.each(['', '#', '#other=1', '#sc=%7Bbroken', '#sc=%E0%A4%A'])('ignores %j', (hash) => {
    expect(timerStateFromHash(hash)).toBeNull();
  });
});
