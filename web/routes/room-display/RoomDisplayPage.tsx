// /room-display?room=<id>: one timer room full screen. Waits (and says so)
// until a room with that id exists, so a display opened before the room was
// created switches to it as soon as the room arrives through the channel.

import { useState } from 'react';
import { RoomTimerCanvas } from '../../canvases/RoomTimerCanvas';
import { useRoomsNow } from '../../canvases/useOutputs';
import { useWakeLock } from '../../canvases/useWakeLock';
import { DISPLAY_PAGE_STYLE, queryParam } from '../display/displayShared';

export const WAITING_TEXT = 'Waiting for this Tavrelin room…';

export default function RoomDisplayPage() {
  const [roomId] = useState(() => queryParam('room') ?? '');
  useWakeLock();
  const { rooms, now } = useRoomsNow();
  const room = rooms.rooms.find((r) => r.id === roomId);
  return (
    <main style={DISPLAY_PAGE_STYLE} aria-label="Room display">
      {room ? (
        <RoomTimerCanvas room={room} now={now} variant="fullscreen" />
      ) : (
        <div
          data-testid="room-waiting"
          style={{ position: 'absolute', inset: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', color: 'rgba(255, 255, 255, 0.6)', fontSize: 'clamp(1rem, 2.5vw, 2rem)', fontFamily: 'ui-sans-serif, system-ui, sans-serif' }}
        >
          {WAITING_TEXT}
        </div>
      )}
    </main>
  );
}
