// A timer room on its own: name, countdown and state word in a centred
// column on black. Fills a screen (room display page) or a 16:9 preview box.
// Uses fixed warning colours, not any output's.

import { useRef, type CSSProperties } from 'react';
import { formatTimerClock } from '../formats/timerClock';
import { roomColour, roomRemaining, roomState, type TimerRoom } from '../stores/roomsModel';
import './canvas.css';
import { FitLine } from './FitLine';
import { FONT_STACKS, roomCanvasGeometry } from './stageLayout';
import { useBoxSize } from './useBoxSize';
import type { CanvasVariant } from './StageCanvas';

/** sRGB forms of the fixed room colours (red 63.7 % .237 25.331, amber 82.8 % .189 84.429, green 79.2 % .209 151.711 in OKLCH). */
export const ROOM_COLOURS = { red: '#fb2c36', amber: '#ffb900', green: '#05df72' } as const;

export function RoomTimerCanvas({ room, now, variant = 'preview' }: { room: TimerRoom; now: number; variant?: CanvasVariant }) {
  const ref = useRef<HTMLDivElement>(null);
  const box = useBoxSize(ref);
  const g = roomCanvasGeometry(box);
  const remaining = roomRemaining(room.timer, now);
  const state = roomState(room.timer, now);
  const style: CSSProperties =
    variant === 'fullscreen'
      ? { minHeight: '100vh', width: '100%' }
      : { width: '100%', aspectRatio: '16 / 9' };
  return (
    <div
      ref={ref}
      data-testid="room-canvas"
      data-room-state={state}
      style={{
        ...style,
        position: 'relative',
        overflow: 'hidden',
        backgroundColor: '#000000',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        textAlign: 'center',
        fontFamily: FONT_STACKS.sans,
        userSelect: 'none',
      }}
    >
      {box.width > 0 && (
        <>
          <div
            className="tavrelin-ellipsis"
            data-testid="room-canvas-name"
            style={{ fontWeight: 700, textTransform: 'uppercase', letterSpacing: '0.18em', color: 'rgba(255, 255, 255, 0.75)', fontSize: g.nameFont, maxWidth: g.nameMaxWidth, lineHeight: 1.2 }}
          >
            {room.name}
          </div>
          <FitLine
            data-testid="room-canvas-digits"
            text={formatTimerClock(remaining)}
            width={g.digitsMaxWidth}
            style={{
              marginTop: g.gap,
              fontFamily: FONT_STACKS.mono,
              fontWeight: 700,
              fontVariantNumeric: 'tabular-nums',
              lineHeight: 1,
              fontSize: g.digitsFont,
              color: ROOM_COLOURS[roomColour(room.timer, now)],
              textAlign: 'center',
            }}
            textStyle={{ letterSpacing: '-0.025em' }}
          />
          <div
            data-testid="room-canvas-state"
            style={{ marginTop: g.gap, fontWeight: 600, textTransform: 'uppercase', letterSpacing: '0.22em', color: 'rgba(255, 255, 255, 0.4)', fontSize: g.stateFont }}
          >
            {state}
          </div>
        </>
      )}
    </div>
  );
}
