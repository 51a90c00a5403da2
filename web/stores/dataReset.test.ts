import { afterEach, describe, expect, it, vi } from 'vitest';
import { addressWithoutState, announceDataCleared, dropStateAndReload, resetDataResetForTests, watchDataCleared } from './dataReset';
import { resumeWritesForTests, writeRaw } from './storage';

afterEach(() => {
  resumeWritesForTests();
  resetDataResetForTests();
});

describe('telling every window that the data was cleared', () => {
  it('reaches a listening window once, by broadcast or by the marker key', async () => {
    const onCleared = vi.fn();
    const stop = watchDataCleared(onCleared);
    // Another window announces (a raw channel: this window is not the one clearing).
    const other = new BroadcastChannel('tavrelin-data');
    other.postMessage({ __tavrelin: true, kind: 'cleared', channel: 'tavrelin-data', clearedAt: 1234 });
    other.close();
    await vi.waitFor(() => expect(onCleared).toHaveBeenCalledTimes(1));
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.data-cleared.v1', newValue: '1234' }));
    expect(onCleared).toHaveBeenCalledTimes(1);
    stop();
  });

  it.each<[string, string | null, boolean]>([
    ['the marker key set', '99', true],
    ['the marker key removed', null, false],
  ])('falls back to the storage event of %s', (_, newValue, fires) => {
    const onCleared = vi.fn();
    const stop = watchDataCleared(onCleared);
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.data-cleared.v1', newValue }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'tavrelin.timer.v1', newValue: '{}' }));
    expect(onCleared).toHaveBeenCalledTimes(fires ? 1 : 0);
    stop();
  });

  it('the window that clears does not reload itself: it goes home', async () => {
    const onCleared = vi.fn();
    const stop = watchDataCleared(onCleared);
    announceDataCleared(1234);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(onCleared).not.toHaveBeenCalled();
    stop();
  });

  it('a told window stops writing and reloads without the timer state in its address', () => {
    expect(addressWithoutState({ pathname: '/display', search: '?output=stage-display' })).toBe('/display?output=stage-display');
    const replace = vi.fn();
    dropStateAndReload({ pathname: '/display', search: '?output=a', hash: '#sc=%7B%7D', replace } as unknown as Location);
    expect(replace).toHaveBeenCalledWith('/display?output=a');
    expect(writeRaw('tavrelin.timer.v1', '{"revision":3}')).toBe(false);
    expect(localStorage.getItem('tavrelin.timer.v1')).toBeNull();
  });
});
