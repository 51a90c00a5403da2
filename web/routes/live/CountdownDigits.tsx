// The large main-timer countdown of the live consoles: the timer clock in
// the engine's colour (in a shade that reads on the card), pulsing unless the
// warning pulse setting is off. It shrinks to its card's width, so a long
// overtime never runs out of it.

import { FitLine } from '../../canvases/FitLine';
import type { TimerColour } from '../../stores/timerRules';
import { timerColourStyle, type WarningColours } from '../../stores/timerRules';
import { cx, useReadableColour } from '../../ui';

export interface CountdownDigitsProps {
  clock: string;
  colour: TimerColour;
  colours: WarningColours;
  warningPulse: boolean;
  className?: string;
}

export function CountdownDigits({ clock, colour, colours, warningPulse, className }: CountdownDigitsProps) {
  const style = timerColourStyle(colour, colours, warningPulse);
  const color = useReadableColour(style.color);
  return (
    <FitLine
      text={clock}
      className={cx('text-center font-mono font-bold tabular-nums leading-none', style.pulse && 'operator-pulse', className)}
      textClassName="tracking-tight"
      style={{ color }}
      data-testid="countdown"
      data-colour={colour}
      role="timer"
      aria-live="off"
    />
  );
}
