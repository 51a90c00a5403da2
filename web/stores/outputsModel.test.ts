import { describe, expect, it } from 'vitest';
import {
  answersRequests,
  acceptOutputsState,
  addPhysicalOutputTo,
  applyPresetIn,
  assignMonitorIn,
  assignRoomToOutputIn,
  assignSourceIn,
  commitOutputs,
  defaultOutput,
  defaultSettings,
  effectiveSettings,
  loadOutputsState,
  normaliseOutput,
  renameOutputIn,
  normaliseOutputsState,
  outputOrFallback,
  outputStatus,
  presetSettings,
  removeOutputFrom,
  themePatch,
  toSavedList,
  updateSettingsIn,
  type AppDisplaySettings,
  type OutputRecord,
} from './outputsModel';

const PNG_PREFIX = 'data:image/png;base64,';
const base64Of = (length: number) => 'A'.repeat(length);

function output(id: string, extra: Partial<OutputRecord> = {}): OutputRecord {
  return { ...defaultOutput(id), name: id, ...extra };
}

const app: AppDisplaySettings = {
  colours: { green: '#00ff00', amber: '#ffaa00', red: '#ff0000' },
  tickerPosition: 'top',
  tickerSpeed: 'fast',
  messageSize: 'large',
};

describe('normalising an output record', () => {
  it.each([
    ['a logo of exactly 2,100,000 characters', PNG_PREFIX + base64Of(2_100_000 - PNG_PREFIX.length), true],
    ['a logo of 2,100,001 characters', PNG_PREFIX + base64Of(2_100_001 - PNG_PREFIX.length), false],
    ['a logo with a space in its base-64 part', `${PNG_PREFIX}AAAA AAAA`, false],
    ['a logo in capitals', 'DATA:IMAGE/JPEG;BASE64,QUJD', true],
    ['a WebP logo', 'data:image/webp;base64,QUJD+/==', true],
    ['a GIF logo', 'data:image/gif;base64,QUJD', false],
    ['an SVG logo', 'data:image/svg+xml;base64,QUJD', false],
    ['a logo that is not base 64', 'data:image/png,<svg onload=alert(1)>', false],
    ['a logo that is not text', 42, false],
  ])('%s', (_label, logo, kept) => {
    const record = normaliseOutput({ id: 'x', settings: { brandLogoDataUrl: logo } });
    expect(record?.settings.brandLogoDataUrl).toBe(kept ? logo : null);
  });

  it.each([
    ['an image with type image', 'data:image/png;base64,QUJD', 'image', true],
    ['a video with type video', 'data:video/webm;base64,QUJD', 'video', true],
    ['an MP4 video', 'data:video/mp4;base64,QUJD', 'video', true],
    ['an image labelled as video', 'data:image/png;base64,QUJD', 'video', false],
    ['a video labelled as image', 'data:video/mp4;base64,QUJD', 'image', false],
    ['media without a type', 'data:image/png;base64,QUJD', null, false],
    ['media with an unknown type', 'data:image/png;base64,QUJD', 'audio', false],
    ['an oversized image', `${PNG_PREFIX}${base64Of(4_500_001 - PNG_PREFIX.length)}`, 'image', false],
  ])('background media: %s', (_label, media, type, kept) => {
    const settings = normaliseOutput({ settings: { backgroundMediaDataUrl: media, backgroundMediaType: type } })!.settings;
    expect(settings.backgroundMediaDataUrl).toBe(kept ? media : null);
    expect(settings.backgroundMediaType).toBe(kept ? type : null);
  });

  it('repairs unknown choices and keeps valid stored ones', () => {
    const record = normaliseOutput({
      id: 'output-a',
      name: '  Foyer  ',
      source: { kind: 'room', roomId: 'r'.repeat(100) },
      preset: 'weird',
      settings: {
        appearance: 'neon',
        currentTimeSize: 'huge',
        currentTimeColour: 'red',
        showCurrentTime: 'yes',
        font: 'comic',
        fontWeight: 900,
        timerScale: 9,
        background: 'url(x)',
        colours: { green: '#123456', red: 'blood' },
        brandLabel: 'B'.repeat(60),
        timerPosition: 'top-right',
      },
    })!;
    expect(record.name).toBe('Foyer');
    expect(record.source).toEqual({ kind: 'room', roomId: 'r'.repeat(80) });
    expect(record.preset).toBe('custom');
    const s = record.settings;
    expect([s.appearance, s.currentTimeSize, s.currentTimeColour, s.showCurrentTime]).toEqual(['dark', 'medium', '#38bdf8', false]);
    expect([s.font, s.fontWeight, s.timerScale, s.background]).toEqual(['mono', 600, 1.6, '#07110b']);
    expect(s.colours).toEqual({ green: '#123456', amber: '#f59e0b', red: '#ef4444' });
    expect(s.brandLabel).toHaveLength(50);
    expect(s.timerPosition).toBe('top-right');
  });

  it('gives a record without id the built-in defaults and any other source the main timer', () => {
    const record = normaliseOutput({ name: '', source: { kind: 'room', roomId: 7 } })!;
    expect(record.id).toBe('stage-display');
    expect(record.name).toBe('Stage Display');
    expect(record.source).toEqual({ kind: 'main' });
    expect(normaliseOutput('not a record')).toBeNull();
  });
});

describe('normalising a whole state', () => {
  it('repairs duplicate monitor assignments in list order and counts them', () => {
    const state = normaliseOutputsState({
      revision: 4,
      updatedAt: 99,
      assignmentRepairs: 1,
      outputs: [
        output('stage-display', { monitorId: 'monitor-1920-0' }),
        output('output-b', { monitorId: 'monitor-1920-0' }),
        output('output-c', { monitorId: 'monitor-0-0' }),
        output('output-d', { monitorId: 'monitor-1920-0', enabled: true }),
      ],
    })!;
    expect(state.outputs.map((o) => [o.id, o.monitorId, o.enabled])).toEqual([
      ['stage-display', 'monitor-1920-0', true],
      ['output-b', null, false],
      ['output-c', 'monitor-0-0', true],
      ['output-d', null, false],
    ]);
    expect(state.assignmentRepairs).toBe(3);
  });

  it.each([
    ['no outputs array', { revision: 3 }],
    ['an empty outputs array', { outputs: [] }],
    ['only unusable entries', { outputs: [1, 'two', null] }],
    ['not a record', 'text'],
  ])('treats a state with %s as absent', (_label, value) => {
    expect(normaliseOutputsState(value)).toBeNull();
  });

  it('drops later records with an id already seen and restores the built-in output', () => {
    const state = normaliseOutputsState({ revision: 'x', outputs: [output('output-a'), output('output-a', { name: 'Copy' })] })!;
    expect(state.outputs.map((o) => o.id)).toEqual(['stage-display', 'output-a']);
    expect(state.outputs[1].name).toBe('output-a');
    expect(state.revision).toBe(0);
  });
});

describe('loading at start-up', () => {
  const now = 1_000_000_000;
  const mirrorAt = (updatedAt: number) => ({
    revision: 7,
    updatedAt,
    outputs: [output('stage-display', { blackout: true, identifyUntil: now + 4000 })],
  });

  it.each([
    ['30 seconds ago', 30_000, true],
    ['exactly 60 seconds ago', 60_000, true],
    ['2 minutes ago', 120_000, false],
  ])('a blackout set %s is restored: %s', (_label, age, restored) => {
    const state = loadOutputsState(null, mirrorAt(now - age), now);
    expect(state.outputs[0].blackout).toBe(restored);
    expect(state.outputs[0].identifyUntil).toBeNull();
    expect(state.revision).toBe(7);
  });

  it('reads the saved list without live fields and counts its repairs', () => {
    const saved = [output('stage-display', { monitorId: 'm', blackout: true }), output('output-b', { monitorId: 'm' })];
    const state = loadOutputsState(saved, null, now);
    expect(state.revision).toBe(1);
    expect(state.updatedAt).toBe(1);
    expect(state.outputs[0].blackout).toBe(false);
    expect(state.assignmentRepairs).toBe(1);
  });

  it('lets the mirror win while keeping the larger counters', () => {
    const saved = [output('stage-display'), output('output-b')];
    const state = loadOutputsState(saved, { revision: 0, updatedAt: 0, outputs: [output('stage-display', { name: 'Mirror' })] }, now);
    expect(state.outputs.map((o) => o.name)).toEqual(['Mirror']);
    expect([state.revision, state.updatedAt]).toEqual([1, 1]);
  });

  it('falls back to the default state when nothing usable is stored', () => {
    const state = loadOutputsState('garbage', { outputs: 'no' }, now);
    expect(state.revision).toBe(0);
    expect(state.outputs.map((o) => o.id)).toEqual(['stage-display']);
  });

  it('never writes the live-only fields to the saved list', () => {
    const [saved] = toSavedList([output('stage-display', { blackout: true, identifyUntil: 5 })]);
    expect(saved).not.toHaveProperty('blackout');
    expect(saved).not.toHaveProperty('identifyUntil');
  });
});

describe('accepting a state from another window', () => {
  const current = { revision: 5, updatedAt: 500, outputs: [output('stage-display')] };
  it.each([
    ['a higher revision with an older time', 6, 400, true],
    ['the same revision with a later time', 5, 501, true],
    ['the same revision and time (an echo)', 5, 500, false],
    ['an older revision and time', 4, 499, false],
  ])('%s', (_label, revision, updatedAt, accepted) => {
    const result = acceptOutputsState(current, { revision, updatedAt, outputs: [output('stage-display')] });
    expect(result !== null).toBe(accepted);
  });

  it('commits with revision + 1 and without the repair count', () => {
    const next = commitOutputs({ ...current, assignmentRepairs: 2 }, current.outputs, 777);
    expect(next).toEqual({ revision: 6, updatedAt: 777, outputs: current.outputs });
  });

  it('a higher revision with an older time is not undone by the other window (no swap)', () => {
    const mine = { revision: 6, updatedAt: 400, outputs: [output('stage-display', { name: 'Mine' })] };
    const theirs = { revision: 5, updatedAt: 900, outputs: [output('stage-display', { name: 'Theirs' })] };
    expect(acceptOutputsState(mine, theirs)).toBeNull();
    expect(acceptOutputsState(theirs, mine)?.outputs[0].name).toBe('Mine');
  });

  it('two windows that committed the same revision at the same instant converge', () => {
    const a = { revision: 6, updatedAt: 600, outputs: [output('stage-display', { blackout: true })] };
    const b = { revision: 6, updatedAt: 600, outputs: [output('stage-display', { enabled: false })] };
    const aEnds = acceptOutputsState(a, b) ?? a;
    const bEnds = acceptOutputsState(b, a) ?? b;
    expect(normaliseOutputsState(aEnds)).toEqual(normaliseOutputsState(bEnds));
  });
});

describe('a window opened during a blackout', () => {
  const setAt = 1_000_000_000;
  const live = { revision: 9, updatedAt: setAt, outputs: [output('stage-display', { blackout: true }), output('output-b', { identifyUntil: setAt + 61_000 + 3000 })] };

  it('opens black 61 seconds later when another window still holds the blackout', () => {
    const now = setAt + 61_000;
    const opened = loadOutputsState(null, live, now);
    // On its own the copy in storage is too old to restore a blackout ...
    expect(opened.outputs[0].blackout).toBe(false);
    expect(answersRequests(opened)).toBe(false);
    // ... but the window that set it answers with the same version, and that wins.
    const adopted = acceptOutputsState(opened, live);
    expect(adopted?.outputs[0].blackout).toBe(true);
    expect(adopted?.outputs[1].identifyUntil).toBe(setAt + 64_000);
    expect(answersRequests(adopted!)).toBe(true);
  });

  it('a window that kept the blackout answers, so a reloaded window agrees with the screen', () => {
    const reloaded = loadOutputsState(null, { ...live, outputs: [live.outputs[0]] }, setAt + 30_000);
    expect(reloaded.outputs[0].blackout).toBe(true);
    expect(answersRequests(reloaded)).toBe(true);
  });

  it('an older state never replaces a restored one', () => {
    const opened = loadOutputsState(null, live, setAt + 61_000);
    expect(acceptOutputsState(opened, { ...live, revision: 8 })).toBeNull();
  });
});

describe('presets and hand edits', () => {
  it('builds every preset from the defaults with its own colours', () => {
    const large = presetSettings('large-stage');
    expect([large.timerSize, large.fontWeight, large.messageSize, large.timerPosition]).toEqual(['xlarge', 800, 'large', 'centre']);
    const confidence = presetSettings('confidence');
    expect([confidence.timerSize, confidence.timerPosition, confidence.tickerPosition, confidence.messageSize]).toEqual([
      'medium',
      'bottom-centre',
      'top',
      'small',
    ]);
    const audience = presetSettings('audience');
    expect([audience.font, audience.showProgrammeInfo, audience.showBrandLabel]).toEqual(['sans', true, true]);
    expect(presetSettings('standard')).toEqual(defaultSettings());
    expect(presetSettings('standard').colours).not.toBe(presetSettings('standard').colours);
  });

  it('a ticker edit marks the preset custom and sets only the ticker flag', () => {
    const list = updateSettingsIn([output('stage-display', { overrides: { colours: false } })], 'stage-display', { tickerSpeed: 'slow' })!;
    expect(list[0].preset).toBe('custom');
    expect(list[0].overrides).toEqual({ colours: false, ticker: true });
    expect(list[0].settings.tickerSpeed).toBe('slow');
  });

  it('keeps a flag once set and never stores an invalid value from a patch', () => {
    const first = updateSettingsIn([output('a')], 'a', { colours: { green: '#000001', amber: '#000002', red: '#000003' } })!;
    const second = updateSettingsIn(first, 'a', { brandLogoDataUrl: 'javascript:alert(1)', timerScale: 1.23 })!;
    expect(second[0].overrides).toEqual({ colours: true, ticker: false });
    expect(second[0].settings.brandLogoDataUrl).toBeNull();
    expect(second[0].settings.timerScale).toBe(1.25);
    expect(updateSettingsIn(second, 'missing', { font: 'serif' })).toBeNull();
  });

  it('applying a preset follows the app colours but keeps the preset ticker', () => {
    const edited = updateSettingsIn([output('a')], 'a', { colours: { green: '#000001', amber: '#000002', red: '#000003' } })!;
    const list = applyPresetIn(edited, 'a', 'confidence')!;
    expect(list[0].preset).toBe('confidence');
    const effective = effectiveSettings(list[0], app);
    expect(effective.colours).toEqual(app.colours);
    expect([effective.tickerPosition, effective.tickerSpeed, effective.messageSize]).toEqual(['top', 'normal', 'small']);
    expect(applyPresetIn(edited, 'a', 'custom')).toBeNull();
  });

  it.each([
    ['a new output follows the app colours and ticker', {}, app.colours, 'top'],
    ['own colours are kept', { colours: true }, { green: '#101010', amber: '#202020', red: '#303030' }, 'top'],
    ['own ticker is kept', { ticker: true }, app.colours, 'bottom'],
  ])('effective settings: %s', (_label, overrides, colours, tickerPosition) => {
    const own = { ...defaultSettings(), colours: { green: '#101010', amber: '#202020', red: '#303030' } };
    const effective = effectiveSettings(output('a', { overrides, settings: own }), app);
    expect(effective.colours).toEqual(colours);
    expect(effective.tickerPosition).toBe(tickerPosition);
  });

  it('theme pairs set both colours; custom only the appearance', () => {
    expect(themePatch('light')).toEqual({ appearance: 'light', background: '#f7faf8', foreground: '#17211a' });
    expect(themePatch('custom')).toEqual({ appearance: 'custom' });
  });
});

describe('list operations', () => {
  const base = [output('stage-display', { monitorId: 'monitor-0-0' }), output('output-b', { monitorId: 'monitor-1920-0' })];

  it('refuses a physical output for an empty or held monitor', () => {
    expect(addPhysicalOutputTo(base, '', 'X', 'id')).toBeNull();
    expect(addPhysicalOutputTo(base, 'monitor-1920-0', 'X', 'id')).toBeNull();
    const added = addPhysicalOutputTo(base, 'monitor-0-1080', '  ', 'output-new')!;
    expect(added[2]).toMatchObject({ id: 'output-new', name: 'New Display', monitorId: 'monitor-0-1080', type: 'physical' });
  });

  it('moves a monitor and switches the previous holder off', () => {
    const list = assignMonitorIn(base, 'stage-display', 'monitor-1920-0')!;
    expect(list.map((o) => [o.monitorId, o.enabled])).toEqual([
      ['monitor-1920-0', true],
      [null, false],
    ]);
    expect(assignMonitorIn(base, 'stage-display', '')).toBeNull();
    expect(assignMonitorIn(base, 'nope', 'monitor-0-0')).toBeNull();
    expect(assignMonitorIn(base, 'output-b', null)![1].monitorId).toBeNull();
  });

  it('never removes the built-in output', () => {
    expect(removeOutputFrom(base, 'stage-display')).toBeNull();
    expect(removeOutputFrom(base, 'output-b')!.map((o) => o.id)).toEqual(['stage-display']);
  });

  it('shows a room on one output only', () => {
    const withRoom = assignSourceIn(base, 'stage-display', { kind: 'room', roomId: 'room-1' })!;
    const moved = assignRoomToOutputIn(withRoom, 'room-1', 'output-b')!;
    expect(moved.map((o) => o.source)).toEqual([{ kind: 'main' }, { kind: 'room', roomId: 'room-1' }]);
    const cleared = assignRoomToOutputIn(moved, 'room-1', null)!;
    expect(cleared.every((o) => o.source.kind === 'main')).toBe(true);
    expect(assignRoomToOutputIn(moved, '', 'output-b')).toBeNull();
    expect(assignSourceIn(base, 'output-b', { kind: 'room', roomId: '' })![1].source).toEqual({ kind: 'main' });
  });

  it('falls back to the first output for an unknown id', () => {
    expect(outputOrFallback(base, 'unknown').id).toBe('stage-display');
    expect(outputOrFallback([], 'unknown').id).toBe('stage-display');
  });

  it.each([
    [{ enabled: false, blackout: true }, true, 'off'],
    [{ enabled: true, blackout: true }, true, 'blackout'],
    [{ enabled: true, blackout: false }, true, 'live'],
    [{ enabled: true, blackout: false }, false, 'ready'],
  ] as const)('status of %o with a running source %s is %s', (flags, running, status) => {
    expect(outputStatus(output('a', flags), running)).toBe(status);
  });
});

describe('output names', () => {
  const long = 'N'.repeat(1199);
  it.each<[string, () => string | undefined]>([
    ['loaded from storage', () => normaliseOutput({ ...defaultOutput(), name: long })?.name],
    ['renamed', () => renameOutputIn([defaultOutput()], 'stage-display', long)?.[0].name],
    ['added', () => addPhysicalOutputTo([defaultOutput()], 'monitor-1-0', long, 'output-x')?.[1].name],
  ])('a 1,199-character name is cut to 60 characters when %s', (_, nameAfter) => {
    expect(nameAfter()).toBe('N'.repeat(60));
  });

  it('keeps whole characters and trims what the cut leaves at the end', () => {
    expect(renameOutputIn([defaultOutput()], 'stage-display', `${'a'.repeat(59)} 😀😀`)?.[0].name).toBe('a'.repeat(59));
    expect(renameOutputIn([defaultOutput()], 'stage-display', `${'😀'.repeat(61)}`)?.[0].name).toBe('😀'.repeat(60));
  });
});
