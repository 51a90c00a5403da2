// The large main-timer countdown of the live consoles: the timer clock in
// the engine's colour, pulsing unless the warning pulse setting is off.

import type { TimerColour } from '../../stores/timerRules';
import { timerColourStyle, type WarningColours } from '../../stores/timerRules';
import { cx } from '../../ui';

export interface CountdownDigitsProps {
  clock: string;
  colour: TimerColour;
  colours: WarningColours;
  warningPulse: boolean;
  className?: string;
}

export function CountdownDigits({ clock, colour, colours, warningPulse, className }: CountdownDigitsProps) {
  const style = timerColourStyle(colour, colours, warningPulse);
  return (
    <p
      className={cx('font-mono font-bold tabular-nums leading-none tracking-tight', style.pulse && 'animate-pulse', className)}
      style={{ color: style.color }}
      data-testid="countdown"
      data-colour={colour}
      role="timer"
      aria-live="off"
    >
      {clock}
    </p>
  );
}
