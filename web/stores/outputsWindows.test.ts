import { describe, expect, it, vi } from 'vitest';
import { monitorRecords, type Monitor } from './monitors';
import {
  displayWindowTitle,
  closeAllOutputWindows,
  closeOutputWindow,
  openOutputWindow,
  outputWindowLabel,
  planOutputWindow,
  type HostWindowOps,
} from './outputsWindows';

const MAIN = { x: 0, y: 0, width: 3840, height: 2160, scaleFactor: 2 };
const SIDE = { x: 3840, y: 0, width: 1280, height: 720, scaleFactor: 1 };

describe('output window labels', () => {
  it.each([
    ['stage-display', 'tavrelin-output-stage-display'],
    ['quiz', 'tavrelin-output-quiz'],
    ['output-LX1-ab12cd', 'tavrelin-output-output-lx1-ab12cd'],
    ['Foyer TV #2', 'tavrelin-output-foyer-tv--2'],
    ['a/b\\c.d_e', 'tavrelin-output-a-b-c-d-e'],
    ['Écran', 'tavrelin-output--cran'],
  ])('%s gives %s', (id, label) => {
    expect(outputWindowLabel(id)).toBe(label);
  });
});

describe('monitor records', () => {
  it('names the monitor at (0, 0) the main display and the rest by their place in the list', () => {
    const monitors = monitorRecords([SIDE, MAIN, { x: 0, y: 2160, width: 0, height: 10, scaleFactor: 1 }, 'junk']);
    expect(monitors).toEqual([
      { id: 'monitor-3840-0', name: 'External Display 0', width: 1280, height: 720, scaleFactor: 1, x: 3840, y: 0, primary: false },
      { id: 'monitor-0-0', name: 'Main Display', width: 3840, height: 2160, scaleFactor: 2, x: 0, y: 0, primary: true },
    ]);
    expect(monitorRecords(null)).toEqual([]);
  });
});

describe('planning an output window', () => {
  const both = monitorRecords([MAIN, SIDE]);
  it.each([
    ['an assigned monitor', both, 'monitor-0-0', { x: 0, y: 0, width: 1920, height: 1080, monitorId: 'monitor-0-0' }],
    ['no monitor with two screens: the secondary', both, null, { x: 3840, y: 0, width: 1280, height: 720, monitorId: 'monitor-3840-0' }],
    ['no monitor with one screen: the main one', monitorRecords([MAIN]), null, { x: 0, y: 0, width: 1920, height: 1080, monitorId: 'monitor-0-0' }],
    ['no screens at all', [] as Monitor[], null, { x: 0, y: 0, width: 1280, height: 720 }],
  ])('%s', (_label, monitors, monitorId, placement) => {
    expect(planOutputWindow(monitors, monitorId)).toEqual({ placement });
  });

  it('fails for a monitor that is not connected', () => {
    expect(planOutputWindow(both, 'monitor-9-9')).toEqual({ error: 'Assigned monitor is not currently available: monitor-9-9' });
  });
});

function fakeOps(openLabels: string[] = []): HostWindowOps & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    listMonitors: async () => monitorRecords([MAIN, SIDE]),
    listWindowLabels: async () => [...openLabels],
    createWindow: async (spec) => {
      calls.push(`create ${spec.label} ${spec.x},${spec.y} ${spec.width}x${spec.height} ${spec.url}`);
    },
    closeWindow: async (label) => {
      calls.push(`close ${label}`);
      if (label.endsWith('broken')) throw new Error('gone');
    },
    focusWindow: async (label) => {
      calls.push(`focus ${label}`);
    },
  };
}

describe('opening and closing output windows', () => {
  it('creates a frameless full-screen transparent window on the target monitor', async () => {
    const ops = fakeOps();
    const create = vi.spyOn(ops, 'createWindow');
    const handle = await openOutputWindow('/display?output=a#sc=x', 'monitor-3840-0', 'A', ops);
    expect(handle).toEqual({ kind: 'native', label: 'tavrelin-output-a' });
    expect(create.mock.calls[0][0]).toMatchObject({
      label: 'tavrelin-output-a',
      title: 'Stage Display — Tavrelin',
      x: 3840,
      y: 0,
      width: 1280,
      height: 720,
      monitorId: 'monitor-3840-0',
      resizable: false,
      decorations: false,
      fullscreen: true,
      transparent: true,
      backgroundColor: [0, 0, 0, 0],
      focus: false,
    });
  });

  // The live consoles' stage display: the stage output's monitor when it is
  // connected, otherwise the usual choice instead of an error.
  const THIRD = { x: 5120, y: 0, width: 1920, height: 1080, scaleFactor: 1 };
  it.each([
    ['a connected third monitor', 'monitor-5120-0', 'create tavrelin-output-stage-display 5120,0 1920x1080 /display'],
    ['a monitor that is unplugged: the secondary', 'monitor-9000-0', 'create tavrelin-output-stage-display 3840,0 1280x720 /display'],
    ['no preference: the secondary', null, 'create tavrelin-output-stage-display 3840,0 1280x720 /display'],
  ])('with %s preferred, opens there', async (_label, preferred, call) => {
    const ops = fakeOps();
    ops.listMonitors = async () => monitorRecords([MAIN, SIDE, THIRD]);
    await openOutputWindow('/display', null, 'stage-display', ops, { preferredMonitorId: preferred });
    expect(ops.calls).toEqual([call]);
  });

  it.each([
    ['/display?output=a#sc=x', 'Stage Display — Tavrelin'],
    ['/quiz-display', 'Quiz Display — Tavrelin'],
    ['/room-display?room=r1#sc=x', 'Room Display — Tavrelin'],
    ['/elsewhere', 'Stage Display — Tavrelin'],
  ])('a window for %s is titled %s', (url, title) => {
    expect(displayWindowTitle(url)).toBe(title);
  });

  it('leaves the focus alone when asked to, even for a window that is already open', async () => {
    const ops = fakeOps(['main', 'tavrelin-output-stage-display']);
    await openOutputWindow('/display', null, 'stage-display', ops, { focusIfOpen: false });
    expect(ops.calls).toEqual([]);
  });

  it('only focuses a window that is already open', async () => {
    const ops = fakeOps(['main', 'tavrelin-output-stage-display']);
    await openOutputWindow('/display', 'monitor-9-9', 'stage-display', ops);
    expect(ops.calls).toEqual(['focus tavrelin-output-stage-display']);
  });

  it('fails with the sentence when the assigned monitor is missing, and opens nothing', async () => {
    const ops = fakeOps();
    await expect(openOutputWindow('/display', 'monitor-9-9', 'x', ops)).rejects.toThrow('Assigned monitor is not currently available: monitor-9-9');
    expect(ops.calls).toEqual([]);
  });

  it('closes one output window by label and does nothing when none is open', async () => {
    const ops = fakeOps(['main', 'tavrelin-output-a']);
    await closeOutputWindow('b', ops);
    await closeOutputWindow('A', ops);
    expect(ops.calls).toEqual(['close tavrelin-output-a']);
  });

  it('closes every output window, waits for all, and leaves the main window alone', async () => {
    const ops = fakeOps(['main', 'tavrelin-output-stage-display', 'tavrelin-output-broken', 'tavrelin-output-quiz']);
    await closeAllOutputWindows(ops);
    expect(ops.calls.sort()).toEqual(['close tavrelin-output-broken', 'close tavrelin-output-quiz', 'close tavrelin-output-stage-display']);
  });
});
