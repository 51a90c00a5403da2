import { describe, expect, it } from 'vitest';
import { defaultOutput, defaultSettings, type OutputRecord } from '../stores/outputsModel';
import type { TimerRoom } from '../stores/roomsModel';
import { clockBoxGeometry, digitsFontSize, identifySizes, roomCanvasGeometry, tickerGeometry, timerPlacement, withAlpha } from './stageLayout';
import { brandText, gatherStageInputs, programmeViewOf, stageBackground, stageScene, standbyBranding, NO_PROGRAMME, type GatherSources } from './stageScene';

const PREVIEW = { width: 640, height: 360 };
const UHD = { width: 3840, height: 2160 };
const TALL = { width: 1000, height: 2000 };

describe('stage geometry', () => {
  it.each([
    ['small', PREVIEW, 1, Math.min(76.8, 64.8)],
    ['large', UHD, 1, Math.min(921.6, 734.4)],
    ['xlarge', UHD, 1.6, Math.min(3840 * 0.512, 2160 * 0.736)],
    ['medium', TALL, 1, 180],
  ] as const)('digits of %s on %o at scale %s', (size, box, scale, expected) => {
    expect(digitsFontSize(box, size, scale)).toBeCloseTo(expected, 6);
  });

  it('keeps the identify number at the unscaled size, the label at a third', () => {
    const { number, label } = identifySizes(UHD, 'xlarge');
    expect(number).toBeCloseTo(Math.min(3840 * 0.32, 2160 * 0.46), 6);
    expect(label).toBeCloseTo(number / 3, 6);
  });

  it('scales every length with the box, so a preview is the same picture', () => {
    const ratio = UHD.width / PREVIEW.width;
    expect(digitsFontSize(UHD, 'large', 1.25) / digitsFontSize(PREVIEW, 'large', 1.25)).toBeCloseTo(ratio, 9);
    expect(tickerGeometry(UHD, 'large').fontSize / tickerGeometry(PREVIEW, 'large').fontSize).toBeCloseTo(ratio, 9);
    expect(clockBoxGeometry(UHD, 'small').paddingX / clockBoxGeometry(PREVIEW, 'small').paddingX).toBeCloseTo(ratio, 9);
  });

  it.each([
    ['centre', 'centre', 'centre', 'center'],
    ['top-left', 'start', 'start', 'left'],
    ['bottom-centre', 'end', 'centre', 'center'],
    ['centre-right', 'centre', 'end', 'right'],
  ] as const)('places %s', (position, vertical, horizontal, align) => {
    expect(timerPlacement(position)).toEqual({ vertical, horizontal, align });
  });

  it('clamps the room name and state sizes in rem', () => {
    expect(roomCanvasGeometry({ width: 200, height: 100 }).nameFont).toBe(16);
    expect(roomCanvasGeometry(UHD).nameFont).toBe(48);
    expect(roomCanvasGeometry(UHD).stateFont).toBeCloseTo(19.2, 6);
  });

  it('writes colours with alpha as rgba', () => {
    expect(withAlpha('#f3f7f4', 0.14)).toBe('rgba(243, 247, 244, 0.14)');
  });
});

const NOW = 1_700_000_000_000;

function sources(output: Partial<OutputRecord> = {}, extra: Partial<GatherSources> = {}): GatherSources {
  return {
    output: { ...defaultOutput(), ...output },
    identifying: false,
    index: 1,
    app: { colours: { green: '#00ff00', amber: '#ffaa00', red: '#ff0000' }, tickerPosition: 'bottom', tickerSpeed: 'normal', messageSize: 'medium', warningPulse: true },
    main: { remaining: 300, colour: 'green', message: '', displayMode: 'timer' },
    programme: NO_PROGRAMME,
    rooms: [],
    now: NOW,
    ...extra,
  };
}

const room = (id: string, endsAt: number | null, storedRemaining = 300): TimerRoom => ({
  id,
  name: 'Breakout',
  createdAt: 0,
  timer: { durationSeconds: 300, storedRemaining, endsAt, started: true },
});

describe('stage composition', () => {
  it.each([
    ['an output that is off', { enabled: false, identifyUntil: NOW + 1000 }, true, 'black'],
    ['a blacked-out output while identifying', { blackout: true }, true, 'black'],
    ['an identifying output', {}, true, 'identify'],
    ['an ordinary output', {}, false, 'timer'],
  ])('%s', (_label, output, identifying, scene) => {
    expect(stageScene(gatherStageInputs(sources(output, { identifying })))).toBe(scene);
  });

  it('shows the room-unavailable screen even when blacked out', () => {
    const inputs = gatherStageInputs(sources({ blackout: true, source: { kind: 'room', roomId: 'gone' } }));
    expect(stageScene(inputs)).toBe('room-unavailable');
    expect(stageBackground(inputs).colour).toBe('#000000');
  });

  it.each([
    ['message', 'PLEASE FINISH', 'message'],
    ['message', '   ', 'timer'],
    ['timer', 'PLEASE FINISH', 'timer'],
  ] as const)('display mode %s with message %j shows %s', (displayMode, message, scene) => {
    const inputs = gatherStageInputs(sources({}, { main: { remaining: 1, colour: 'green', message, displayMode } }));
    expect(stageScene(inputs)).toBe(scene);
  });

  it.each([
    ['after a programme ended', { standby: true }, 'standby'],
    ['with a full-screen message sent after the end', { standby: true, displayMode: 'message', message: 'THANK YOU' }, 'message'],
    ['once a timer is set again', { standby: false }, 'timer'],
  ] as const)('the main timer %s shows %s', (_label, main, scene) => {
    const inputs = gatherStageInputs(sources({}, { main: { remaining: 60, colour: 'green', message: '', displayMode: 'timer', ...main } }));
    expect(stageScene(inputs)).toBe(scene);
  });

  it('a room output never shows the standby look of the main timer', () => {
    const inputs = gatherStageInputs(
      sources({ source: { kind: 'room', roomId: 'r1' } }, { rooms: [room('r1', NOW + 60_000)], main: { remaining: 60, colour: 'green', message: '', displayMode: 'timer', standby: true } }),
    );
    expect(stageScene(inputs)).toBe('timer');
  });

  it.each([
    ['no branding', {}, { logo: null, name: null }],
    ['a logo', { brandLogoDataUrl: 'data:image/png;base64,QUJD' }, { logo: 'data:image/png;base64,QUJD', name: null }],
    ['the brand name shown', { showBrandLabel: true, brandLabel: 'Grace Hall' }, { logo: null, name: 'Grace Hall' }],
    ['the brand name shown but left empty', { showBrandLabel: true, brandLabel: ' ' }, { logo: null, name: 'TAVRELIN' }],
  ])('standby with %s', (_label, settings, expected) => {
    expect(standbyBranding({ ...defaultSettings(), ...settings })).toEqual(expected);
  });

  it.each([
    [121_000, 'green'],
    [120_000, 'amber'],
    [-1000, 'red'],
  ])('a room at %s ms from its end is %s', (offset, colour) => {
    const inputs = gatherStageInputs(sources({ source: { kind: 'room', roomId: 'r1' } }, { rooms: [room('r1', NOW + offset)] }));
    expect(inputs.colour).toBe(colour);
    expect(inputs.message).toBe('Breakout');
    expect(inputs.programme).toEqual({ programmeName: 'Breakout', currentItemTitle: 'Breakout', nextItemTitle: null });
  });

  it('draws no media and no dark layer over a transparent background', () => {
    const settings = { ...defaultSettings(), transparentBackground: true, backgroundMediaDataUrl: 'data:image/png;base64,QUJD', backgroundMediaType: 'image' as const };
    expect(stageBackground({ black: false, roomUnavailable: false, settings })).toEqual({ colour: 'transparent', media: null });
    expect(stageBackground({ black: false, roomUnavailable: false, settings: { ...settings, transparentBackground: false } }).media).toEqual({
      url: 'data:image/png;base64,QUJD',
      type: 'image',
    });
  });

  it('labels the identify screen with the name in capitals and the position', () => {
    const inputs = gatherStageInputs(sources({ name: 'Foyer tv' }, { identifying: true, index: 3 }));
    expect([inputs.identifyLabel, inputs.identifyNumber]).toEqual(['FOYER TV', 3]);
    expect(gatherStageInputs(sources({}, { index: 0 })).identifyNumber).toBe(1);
  });

  it('shows TAVRELIN for an empty brand label', () => {
    expect(brandText({ ...defaultSettings(), brandLabel: '  ' })).toBe('TAVRELIN');
  });

  it('reads the current and next upcoming item of a live session only', () => {
    const items = [
      { id: 'a', title: 'Welcome', status: 'completed' },
      { id: 'b', title: 'Talk', status: 'current' },
      { id: 'c', title: 'Skipped', status: 'skipped' },
      { id: 'd', title: 'Q&A', status: 'upcoming' },
    ];
    expect(programmeViewOf({ status: 'live', programmeName: 'Sunday', currentItemId: 'b', items })).toEqual({
      programmeName: 'Sunday',
      currentItemTitle: 'Talk',
      nextItemTitle: 'Q&A',
    });
    expect(programmeViewOf({ status: 'live', programmeName: 'Sunday', currentItemId: null, items }).nextItemTitle).toBeNull();
    expect(programmeViewOf({ status: 'completed', programmeName: 'Sunday', currentItemId: 'b', items })).toEqual(NO_PROGRAMME);
  });
});
