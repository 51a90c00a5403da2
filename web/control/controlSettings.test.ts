import { describe, expect, it, vi } from 'vitest';
import { createControlSettings, parsePort, readControlSettings, SETTINGS_TEXT } from './controlSettings';

const ANSWER = { enabled: false, port: 47290, allowNetwork: false, key: 'k'.repeat(43), listening: false, error: null, addresses: [] };

describe('remote control settings', () => {
  it.each([
    ['47290', 47290],
    [' 1024 ', 1024],
    ['65535', 65535],
    ['1023', null],
    ['65536', null],
    ['80.5', null],
    ['', null],
    ['0x1000', null],
    ['-5000', null],
  ])('port entry %j reads as %s', (text, port) => {
    expect(parsePort(text)).toBe(port);
  });

  it('reads the host answer and drops addresses that are not web addresses', () => {
    expect(readControlSettings({ ...ANSWER, listening: true, addresses: ['http://127.0.0.1:47290', 'javascript:alert(1)', 7] })?.addresses).toEqual(['http://127.0.0.1:47290']);
    expect(readControlSettings({ ...ANSWER, error: '  ' })?.error).toBeNull();
    expect(readControlSettings({ ...ANSWER, port: '47290' })).toBeNull();
    expect(readControlSettings('Port 47290 is already in use.')).toBeNull();
  });

  it('says remote control lives in the desktop app when there is no host', async () => {
    const invoke = vi.fn();
    const model = createControlSettings({ insideHost: () => false, invoke });
    expect(await model.load()).toBe(false);
    expect(model.store.getSnapshot().phase).toBe('unavailable');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('sends every switch with each change, and keeps the last good settings with the sentence of a refusal', async () => {
    const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
      if (name === 'get_control_settings') return ANSWER;
      if (args?.port === 80) throw 'Port 80 is already in use.';
      return { ...ANSWER, ...args, listening: true, addresses: ['http://127.0.0.1:47290'] };
    });
    const model = createControlSettings({ insideHost: () => true, invoke });
    await model.load();
    expect(await model.save({ enabled: true })).toBe(true);
    expect(invoke).toHaveBeenLastCalledWith('set_control_settings', { enabled: true, port: 47290, allowNetwork: false });
    expect(model.store.getSnapshot().settings).toMatchObject({ enabled: true, listening: true });

    expect(await model.save({ port: 80 })).toBe(false);
    expect(model.store.getSnapshot()).toMatchObject({ phase: 'ready', busy: false, error: 'Port 80 is already in use.', settings: { enabled: true, port: 47290 } });
  });

  it('shows its own sentence when the host answers something unreadable or rejects without one', async () => {
    const model = createControlSettings({ insideHost: () => true, invoke: vi.fn().mockRejectedValueOnce(new Error('x')).mockResolvedValueOnce({ nonsense: true }) });
    await model.load();
    expect(model.store.getSnapshot()).toMatchObject({ phase: 'failed', error: SETTINGS_TEXT.loadFailed });
    await model.load();
    expect(model.store.getSnapshot()).toMatchObject({ phase: 'failed', error: SETTINGS_TEXT.loadFailed });
  });
});
