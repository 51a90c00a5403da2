import { describe, expect, it } from 'vitest';
import { monitorRecords } from './monitors';
import { defaultOutput, type OutputRecord } from './outputsModel';
import type { TimerRoom } from './roomsModel';
import {
  assignRoomScreen,
  connectedDisplaysText,
  monitorOptionLabel,
  roomSummary,
  screenWarning,
  selectedMonitorId,
  type RoomScreenOps,
} from './roomsScreens';

const monitors = monitorRecords([
  { x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 },
  { x: 1920, y: 0, width: 1280, height: 720, scaleFactor: 1 },
]);

function recorder(): RoomScreenOps & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    addPhysicalOutput: (monitorId, name) => {
      log.push(`add ${monitorId} ${name}`);
      return 'output-new';
    },
    assignRoomToOutput: (roomId, outputId) => {
      log.push(`assign ${roomId} ${outputId}`);
    },
  };
}

describe('room screen assignment', () => {
  const stage: OutputRecord = { ...defaultOutput(), monitorId: 'monitor-1920-0' };

  it.each([
    ['no screen', null, ['assign r1 null']],
    ['a monitor an output already holds', monitors[1], ['assign r1 stage-display']],
    ['a free main monitor', monitors[0], ['add monitor-0-0 Main Display', 'assign r1 output-new']],
  ])('to %s', (_label, monitor, log) => {
    const ops = recorder();
    assignRoomScreen('r1', monitor, [stage], ops);
    expect(ops.log).toEqual(log);
  });

  it('names a new output after a secondary monitor', () => {
    const ops = recorder();
    assignRoomScreen('r1', monitors[1], [defaultOutput()], ops);
    expect(ops.log[0]).toBe('add monitor-1920-0 External Display 1');
  });

  it('shows the monitor of the output showing the room only when it was scanned, and warns otherwise', () => {
    const showing = { ...stage, source: { kind: 'room' as const, roomId: 'r1' } };
    expect(selectedMonitorId([showing], 'r1', monitors)).toBe('monitor-1920-0');
    expect(selectedMonitorId([showing], 'r2', monitors)).toBe('');
    expect(selectedMonitorId([{ ...showing, monitorId: 'monitor-9-9' }], 'r1', monitors)).toBe('');
    expect(screenWarning([{ ...showing, monitorId: 'monitor-9-9' }], 'r1', monitors)).toBe(
      'The previously assigned screen is no longer connected. Choose another connected display.',
    );
    expect(screenWarning([showing], 'r1', [])).toBe('No display was detected. Connect a screen, then select Rescan.');
    expect(screenWarning([showing], 'r1', monitors)).toBeNull();
  });

  it('labels monitors in the selector', () => {
    expect(monitors.map(monitorOptionLabel)).toEqual(['Main Display · 1920×1080 · this computer', 'External Display 1 · 1280×720']);
    expect([connectedDisplaysText(1), connectedDisplaysText(2)]).toEqual(['1 connected display', '2 connected displays']);
  });

  it('counts rooms by state: running overtime as running, a room paused past zero as paused', () => {
    const now = 1_000_000;
    const room = (started: boolean, endsAt: number | null, storedRemaining: number): TimerRoom => ({
      id: String(Math.random()),
      name: 'r',
      createdAt: 0,
      timer: { durationSeconds: 300, storedRemaining, endsAt, started },
    });
    const rooms = [room(false, null, 300), room(true, now + 5000, 300), room(true, now - 4000, 300), room(true, null, -4), room(true, null, 40)];
    expect(roomSummary(rooms, now)).toEqual({ total: 5, running: 2, paused: 2, ready: 1 });
  });
});
