import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const KEY = 'tavrelin.settings.v1';
const CHANNEL = 'tavrelin-settings';

type SettingsModule = typeof import('./settings');
let mod: SettingsModule;
let peer: BroadcastChannel;
let heard: unknown[];

async function freshStore(stored?: string) {
  mod?.stopSettingsChannel();
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem(KEY, stored);
  vi.resetModules();
  mod = await import('./settings');
}

function stored() {
  return JSON.parse(localStorage.getItem(KEY) ?? 'null');
}

beforeEach(() => {
  heard = [];
  peer = new BroadcastChannel(CHANNEL);
  peer.onmessage = (event) => heard.push(event.data);
});
afterEach(() => {
  mod?.stopSettingsChannel();
  peer.close();
  vi.restoreAllMocks();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 30));

describe('settings store', () => {
  it('loads the stored state through the load rules and becomes ready', async () => {
    await freshStore(JSON.stringify({ revision: 5, updatedAt: 1000, settings: { proPresenterPort: 70000, warningMode: 'custom' }, ready: true }));
    const state = mod.settingsStore.getSnapshot();
    expect(state.revision).toBe(5);
    expect(state.ready).toBe(true);
    expect(state.settings.proPresenterPort).toBe(50001);
    expect(state.settings.warningMode).toBe('custom');
  });

  it('falls back to defaults for a damaged record and replaces it on the first change', async () => {
    await freshStore('{not json');
    expect(mod.settingsStore.getSnapshot().revision).toBe(0);
    mod.settingsActions.update({ warningPulse: false });
    expect(stored()).toMatchObject({ revision: 1, settings: { warningPulse: false } });
  });

  it('does not answer a request while at revision 0, and answers with its state afterwards', async () => {
    await freshStore();
    mod.settingsStore.getSnapshot();
    await settle();
    heard = [];
    peer.postMessage({ __tavrelin: true, kind: 'request', channel: CHANNEL });
    await settle();
    expect(heard).toEqual([]);

    mod.settingsActions.update({ tickerSpeed: 'fast' });
    await settle();
    heard = [];
    peer.postMessage({ __tavrelin: true, kind: 'request', channel: CHANNEL });
    await vi.waitFor(() => expect(heard).toHaveLength(1));
    expect(heard[0]).toMatchObject({ kind: 'state', payload: { revision: 1, settings: { tickerSpeed: 'fast' } } });
  });

  it('publishes every change with the next revision and the current time', async () => {
    await freshStore();
    vi.spyOn(Date, 'now').mockReturnValue(12345);
    mod.settingsActions.update({ messageSize: 'large' });
    await vi.waitFor(() => expect(heard.some((m) => (m as { kind: string }).kind === 'state')).toBe(true));
    const message = heard.find((m) => (m as { kind: string }).kind === 'state') as { payload: { revision: number; updatedAt: number } };
    expect(message.payload.revision).toBe(1);
    expect(message.payload.updatedAt).toBe(12345);
    expect(stored()).toMatchObject({ revision: 1, updatedAt: 12345, settings: { messageSize: 'large' } });
  });

  it('changes once when the same state arrives on two transports, and ignores older ones', async () => {
    await freshStore();
    const listener = vi.fn();
    mod.settingsStore.subscribe(listener);
    listener.mockClear();
    const incoming = { revision: 4, updatedAt: 2000, settings: { tickerPosition: 'top' }, ready: true };
    peer.postMessage({ __tavrelin: true, kind: 'state', channel: CHANNEL, payload: incoming });
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: JSON.stringify(incoming) }));
    await settle();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(mod.settingsStore.getSnapshot()).toMatchObject({ revision: 4, updatedAt: 2000, ready: true, settings: { tickerPosition: 'top' } });

    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: JSON.stringify({ revision: 3, updatedAt: 1500, settings: {} }) }));
    window.dispatchEvent(new StorageEvent('storage', { key: KEY, newValue: JSON.stringify({ revision: 9, settings: 'nope' }) }));
    expect(listener).toHaveBeenCalledTimes(1);
    expect(mod.settingsStore.getSnapshot().settings.tickerPosition).toBe('top');
  });

  it.each<[string, (m: SettingsModule) => boolean, string[] | null]>([
    ['add trims', (m) => m.settingsActions.addMessagePreset('  THANKS  '), ['WRAP UP', '5 MINUTES', '2 MINUTES', 'PLEASE FINISH', 'THANKS']],
    ['add refuses blank', (m) => m.settingsActions.addMessagePreset('   '), null],
    ['update replaces', (m) => m.settingsActions.updateMessagePreset(1, ' 4 MINUTES '), ['WRAP UP', '4 MINUTES', '2 MINUTES', 'PLEASE FINISH']],
    ['update refuses a bad index', (m) => m.settingsActions.updateMessagePreset(4, 'X'), null],
    ['remove', (m) => m.settingsActions.removeMessagePreset(0), ['5 MINUTES', '2 MINUTES', 'PLEASE FINISH']],
    ['remove refuses a bad index', (m) => m.settingsActions.removeMessagePreset(-1), null],
    ['move down', (m) => m.settingsActions.moveMessagePreset(0, 1), ['5 MINUTES', 'WRAP UP', '2 MINUTES', 'PLEASE FINISH']],
    ['move to the end', (m) => m.settingsActions.moveMessagePreset(1, 3), ['WRAP UP', '2 MINUTES', 'PLEASE FINISH', '5 MINUTES']],
    ['move refuses the same index', (m) => m.settingsActions.moveMessagePreset(2, 2), null],
    ['move refuses outside the list', (m) => m.settingsActions.moveMessagePreset(3, 4), null],
  ])('preset action: %s', async (_, act, expected) => {
    await freshStore();
    const before = mod.settingsStore.getSnapshot();
    const done = act(mod);
    const after = mod.settingsStore.getSnapshot();
    if (expected === null) {
      expect(done).toBe(false);
      expect(after).toBe(before);
    } else {
      expect(done).toBe(true);
      expect(after.settings.messagePresets).toEqual(expected);
      expect(after.revision).toBe(before.revision + 1);
    }
  });

  it('resets every preference but leaves the theme and other data alone', async () => {
    await freshStore();
    localStorage.setItem('tavrelin.theme.v1', 'dark');
    localStorage.setItem('tavrelin.programmes.v1', '[{"id":"prg-1"}]');
    mod.settingsActions.update({ warningPulse: false, messagePresets: [], colours: { green: '#000000', amber: '#111111', red: '#222222' } });
    mod.settingsActions.restoreDefaultColours();
    expect(mod.getSettings().colours).toEqual({ green: '#22c55e', amber: '#f59e0b', red: '#ef4444' });
    mod.settingsActions.resetAll();
    const state = mod.settingsStore.getSnapshot();
    expect(state.revision).toBe(3);
    expect(state.settings.warningPulse).toBe(true);
    expect(state.settings.messagePresets).toEqual(['WRAP UP', '5 MINUTES', '2 MINUTES', 'PLEASE FINISH']);
    expect(localStorage.getItem('tavrelin.theme.v1')).toBe('dark');
    expect(localStorage.getItem('tavrelin.programmes.v1')).toBe('[{"id":"prg-1"}]');
  });

  it('keeps its state in memory when storage is full', async () => {
    await freshStore();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => mod.settingsActions.update({ tickerSpeed: 'slow' })).not.toThrow();
    expect(mod.getSettings().tickerSpeed).toBe('slow');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('gives new countdowns the custom warning thresholds', async () => {
    await freshStore(JSON.stringify({ revision: 2, updatedAt: 10, settings: { warningMode: 'custom', customAmberAt: 240, customBlinkAt: 90 } }));
    const timer = await import('./timer');
    mod.settingsStore.getSnapshot();
    timer.timerActions.start(600);
    expect(timer.getTimerState()).toMatchObject({ warningMode: 'custom', customAmberAt: 240, customBlinkAt: 90 });
    mod.settingsActions.update({ warningMode: 'automatic' });
    timer.timerActions.end();
    timer.timerActions.start(600);
    expect(timer.getTimerState()).toMatchObject({ warningMode: 'automatic' });
    timer.timerActions.end();
  });

  it('a window where no screen has read the settings still starts timers with the custom thresholds', async () => {
    await freshStore(JSON.stringify({ revision: 2, updatedAt: 10, settings: { warningMode: 'custom', customAmberAt: 240, customBlinkAt: 90 } }));
    const timer = await import('./timer');
    // Nothing here touches the settings store before the timer starts.
    timer.timerActions.start(600);
    expect(timer.getTimerState()).toMatchObject({ warningMode: 'custom', customAmberAt: 240, customBlinkAt: 90 });
    timer.timerActions.end();
  });

  it('an open preset edit saves the preset it opened on, even after the list changed under it', async () => {
    await freshStore();
    mod.settingsActions.update({ messagePresets: ['WRAP UP', '5 MINUTES', '2 MINUTES'] });
    const editing = '5 MINUTES';
    // Another window removes the first preset and moves the rest while the editor is open.
    mod.settingsActions.removeMessagePreset(0);
    mod.settingsActions.moveMessagePreset(0, 1);
    expect(mod.settingsActions.replaceMessagePreset(editing, '4 MINUTES')).toBe(true);
    expect(mod.getSettings().messagePresets).toEqual(['2 MINUTES', '4 MINUTES']);
    // A preset removed meanwhile is not saved over another one.
    expect(mod.settingsActions.replaceMessagePreset('WRAP UP', 'HELLO')).toBe(false);
    expect(mod.getSettings().messagePresets).toEqual(['2 MINUTES', '4 MINUTES']);
  });
});
