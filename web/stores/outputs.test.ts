import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as store from './outputs';
import { defaultOutput } from './outputsModel';

const SAVED = 'tavrelin.outputs.v1';
const MIRROR = 'tavrelin.outputs.live.v1';

beforeEach(() => {
  localStorage.clear();
  store.resetOutputsStoreForTests();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_800_000_000_000);
});

afterEach(() => {
  vi.useRealTimers();
  store.resetOutputsStoreForTests();
});

describe('output store', () => {
  it('starts from the saved list, writes it back once, and shows the repair count until the next change', () => {
    localStorage.setItem(
      SAVED,
      JSON.stringify([
        { ...defaultOutput(), monitorId: 'monitor-0-0' },
        { ...defaultOutput('output-b'), name: 'Foyer', monitorId: 'monitor-0-0' },
      ]),
    );
    const state = store.getOutputsState();
    expect(state.assignmentRepairs).toBe(1);
    expect(state.outputs[1]).toMatchObject({ monitorId: null, enabled: false });
    expect(JSON.parse(localStorage.getItem(SAVED)!)[1].monitorId).toBeNull();

    store.clearAssignmentRepairNotice();
    expect(store.getOutputsState().assignmentRepairs).toBe(0);
    expect(store.getOutputsState().revision).toBe(1);

    store.rename('output-b', 'Foyer TV');
    expect(store.getOutputsState().assignmentRepairs).toBeUndefined();
  });

  it('commits each change: revision, saved list without live fields, mirror with them, subscribers told', () => {
    const listener = vi.fn();
    store.subscribeOutputs(listener);
    listener.mockClear();
    store.setBlackout('stage-display', true);
    expect(listener).toHaveBeenCalledTimes(1);
    const mirror = JSON.parse(localStorage.getItem(MIRROR)!);
    expect(mirror).toMatchObject({ revision: 1, updatedAt: 1_800_000_000_000 });
    expect(mirror.outputs[0].blackout).toBe(true);
    expect(JSON.parse(localStorage.getItem(SAVED)!)[0]).not.toHaveProperty('blackout');
  });

  it('answers null and changes nothing when a precondition fails', () => {
    expect(store.addPhysicalOutput('')).toBeNull();
    const id = store.addPhysicalOutput('monitor-1920-0', 'Side')!;
    expect(id).toMatch(/^output-[0-9a-z]+-[0-9a-z]{6}$/);
    expect(store.addPhysicalOutput('monitor-1920-0')).toBeNull();
    expect(store.assignMonitor('stage-display', '')).toBe(false);
    store.removeOutput('stage-display');
    store.applyPreset('stage-display', 'custom');
    expect(store.getOutputsState().revision).toBe(1);
    expect(store.indexOf(id)).toBe(2);
    expect(store.indexOf('nope')).toBe(0);
  });

  it('restores a blackout from a quick restart but not from an old one', () => {
    const mirror = (updatedAt: number) => JSON.stringify({ revision: 3, updatedAt, outputs: [{ ...defaultOutput(), blackout: true }] });
    localStorage.setItem(MIRROR, mirror(Date.now() - 30_000));
    expect(store.getOutputsState().outputs[0].blackout).toBe(true);
    store.resetOutputsStoreForTests();
    localStorage.setItem(MIRROR, mirror(Date.now() - 120_000));
    expect(store.getOutputsState().outputs[0].blackout).toBe(false);
  });

  it('identify lasts five seconds from now', () => {
    store.identify('stage-display');
    expect(store.getOutputsState().outputs[0].identifyUntil).toBe(Date.now() + 5000);
    store.clearIdentify('stage-display');
    expect(store.getOutputsState().outputs[0].identifyUntil).toBeNull();
  });

  it('a window that finds nothing stored writes nothing at start', () => {
    expect(store.getOutputsState().revision).toBe(0);
    expect(localStorage.getItem(SAVED)).toBeNull();
    expect(localStorage.getItem(MIRROR)).toBeNull();
  });

  it('refuses a background that would not fit in storage, keeps the earlier one and says the limit', () => {
    const media = (chars: number) => `data:video/mp4;base64,${'A'.repeat(chars)}`;
    expect(store.updateSettings('stage-display', { backgroundMediaDataUrl: media(1_000_000), backgroundMediaType: 'video' })).toBeNull();
    expect(JSON.parse(localStorage.getItem(MIRROR)!).outputs[0].settings.backgroundMediaDataUrl).toHaveLength(1_000_022);
    // Kept twice (saved list and live copy), 2.6 M characters of media no longer fit under the limit.
    const refused = store.updateSettings('stage-display', { backgroundMediaDataUrl: media(2_600_000), backgroundMediaType: 'video' });
    expect(refused).toContain('5 MB');
    const settings = store.getOutputsState().outputs[0].settings;
    expect(settings.backgroundMediaDataUrl).toHaveLength(1_000_022);
    expect(JSON.parse(localStorage.getItem(SAVED)!)[0].settings.backgroundMediaDataUrl).toHaveLength(1_000_022);
    // Other programmes' data counts too: a logo that fits alone is refused beside it.
    localStorage.setItem('tavrelin.programmes.v1', 'x'.repeat(2_900_000));
    expect(store.updateSettings('stage-display', { brandLogoDataUrl: `data:image/png;base64,${'A'.repeat(100_000)}` })).toContain('5 MB');
    // Changes without new media are never held back.
    expect(store.updateSettings('stage-display', { timerSize: 'small' })).toBeNull();
    expect(store.getOutputsState().outputs[0].settings.timerSize).toBe('small');
  });
  it('blacks out and identifies every output in one change, and writes nothing when blackout is already as asked', () => {
    store.addPhysicalOutput('monitor-1920-0', 'Foyer');
    store.setBlackout('stage-display', true);
    const before = store.getOutputsState().revision;
    const listener = vi.fn();
    store.subscribeOutputs(listener);
    listener.mockClear();

    expect(store.setBlackoutOnEveryOutput(true)).toBe(true);
    expect(store.getOutputsState().outputs.map((o) => o.blackout)).toEqual([true, true]);
    expect(store.getOutputsState().revision).toBe(before + 1);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store.setBlackoutOnEveryOutput(true)).toBe(false);
    expect(store.getOutputsState().revision).toBe(before + 1);

    store.identifyEveryOutput();
    expect(store.getOutputsState().outputs.map((o) => o.identifyUntil)).toEqual([1_800_000_005_000, 1_800_000_005_000]);
    expect(store.setBlackoutOnEveryOutput(false)).toBe(true);
    expect(store.getOutputsState().outputs.every((o) => !o.blackout)).toBe(true);
  });
});
