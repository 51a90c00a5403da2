import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseMacroList } from './macros';
import { connectedText, macroOptions } from './macroOptions';

describe('macro list', () => {
  it('reads ids from id, uuid or macroID (string or {string}), names from name or macroName, in order', () => {
    const body = {
      macros: [
        { id: { uuid: 'x', name: 'n', string: 'm1' }, name: 'Walk in' },
        { uuid: 'm2', macroName: 'Countdown' },
        { macroID: 'm3', name: 'Close' },
        { id: 'm4', name: '' },
        { id: '', name: 'No id' },
        { id: 7, name: 'Number id' },
        { id: { string: 5 }, name: 'Bad object id' },
        'junk',
        { id: 'm5', name: 'Last', uuid: 'ignored' },
      ],
    };
    expect(parseMacroList(body)).toEqual([
      { id: 'm1', name: 'Walk in' },
      { id: 'm2', name: 'Countdown' },
      { id: 'm3', name: 'Close' },
      { id: 'm5', name: 'Last' },
    ]);
  });

  it.each([[null], ['<html>'], [{ macros: 'x' }], [{}]])('an answer without a list (%j) gives no macros', (body) => {
    expect(parseMacroList(body)).toEqual([]);
    expect(connectedText(parseMacroList(body).length)).toBe('Connected. No macros have been created in ProPresenter yet.');
  });

  it('offers a stored id that the list lacks first', () => {
    expect(macroOptions([{ id: 'a', name: 'A' }], 'gone', 'Saved macro — unavailable').map((o) => o.label)).toEqual(['No macro', 'Saved macro — unavailable', 'A']);
    expect(macroOptions([{ id: 'a', name: 'A' }], 'a', 'x').map((o) => o.label)).toEqual(['No macro', 'A']);
  });
});

describe('client in a plain browser', () => {
  async function fresh(settings: Record<string, unknown>) {
    vi.resetModules();
    const store = await import('../stores/settings');
    store.settingsActions.update(settings);
    return import('./client');
  }

  beforeEach(() => {
    vi.stubGlobal('BroadcastChannel', undefined);
    localStorage.clear();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('requests the bracketed IPv6 address and answers status and body', async () => {
    const fetchMock = vi.fn(async () => new Response('[{"id":"a","name":"A"}]', { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    const client = await fresh({ proPresenterEnabled: true, proPresenterHost: '  fe80::1 ', proPresenterPort: 1025 });
    expect(await client.listMacros()).toEqual([{ id: 'a', name: 'A' }]);
    expect((fetchMock.mock.calls[0] as unknown[])[0]).toBe('http://[fe80::1]:1025/v1/macros');
  });

  it.each([
    [{ proPresenterHost: '   ' }, 'Enter the ProPresenter computer address.'],
    [{ proPresenterPort: 0 }, 'Enter a valid ProPresenter API port.'],
    [{ proPresenterPort: 70000 }, 'Enter a valid ProPresenter API port.'],
  ])('refuses %j before any request', async (settings, message) => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    const client = await fresh({ proPresenterEnabled: true, ...settings });
    await expect(client.listMacros()).rejects.toThrow(message);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('a 404 trigger raises the HTTP error; fired, it is only logged', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('nope', { status: 404 })));
    const client = await fresh({ proPresenterEnabled: true });
    await expect(client.triggerMacro('m 1')).rejects.toThrow('ProPresenter returned HTTP 404.');
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(client.fireMacro('m1')).toBeUndefined();
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith('ProPresenter macro trigger failed', expect.any(Error)));
  });

  it('with the integration off nothing is requested', async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
    const client = await fresh({ proPresenterEnabled: false });
    await client.triggerMacro('m1');
    client.fireMacro('m1');
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
