// "Quick Messages" of the live consoles: the message presets, a custom
// message, and how the displays show it (ticker beside the countdown or full
// screen). Messages are shown on the displays as plain text.

import { useState } from 'react';
import { getTimerState, timerActions } from '../../stores/timer';
import type { TimerDisplayMode } from '../../stores/timerRules';
import { Button, Card, TextInput, cx } from '../../ui';

export interface QuickMessagesProps {
  presets: readonly string[];
  message: string;
  displayMode: TimerDisplayMode;
  /** Opens the stage display after a full-screen message, when this console can. */
  onFullScreenShown?: () => void;
}

export const CUSTOM_MESSAGE_MAX = 160;

export function QuickMessages({ presets, message, displayMode, onFullScreenShown }: QuickMessagesProps) {
  const [custom, setCustom] = useState('');

  /** The typed text, or the message already on the displays. */
  const chosenText = () => custom.trim() || getTimerState().message.trim();

  // Every send empties the field, as Enter does, so a later press cannot put
  // a cleared message back on the displays.
  const setTicker = () => {
    const text = chosenText();
    if (!text) return;
    timerActions.setMessage(text);
    setCustom('');
  };
  const showFullScreen = () => {
    const text = chosenText();
    if (!text) return;
    timerActions.showMessage(text);
    setCustom('');
    onFullScreenShown?.();
  };

  return (
    <Card className="p-5">
      <section aria-labelledby="quick-messages-title">
        <h2 id="quick-messages-title" className="text-[15px] font-semibold text-fg">
          Quick Messages
        </h2>
        <p className="mt-1 text-[13px] text-fg-muted" role="status">
          {message ? (
            <>
              {displayMode === 'message' ? 'Full screen: ' : 'Ticker: '}
              <span className="font-semibold text-fg">{message}</span>
            </>
          ) : (
            'No message on the displays.'
          )}
        </p>

        {presets.length > 0 && (
          <div className="mt-3 flex flex-wrap gap-2">
            {presets.map((preset) => {
              const active = preset === message;
              return (
                <button
                  key={preset}
                  type="button"
                  aria-pressed={active}
                  onClick={() => timerActions.setMessage(preset)}
                  className={cx(
                    'rounded-md border px-2.5 py-1.5 text-xs font-semibold uppercase tracking-wide transition-colors',
                    'focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus',
                    active ? 'border-accent bg-accent text-accent-fg' : 'border-line-strong bg-surface text-fg hover:bg-surface-2',
                  )}
                >
                  {preset}
                </button>
              );
            })}
          </div>
        )}

        <label htmlFor="custom-message" className="mt-4 block text-sm font-medium text-fg">
          Custom message
        </label>
        <TextInput
          id="custom-message"
          className="mt-1.5"
          value={custom}
          maxLength={CUSTOM_MESSAGE_MAX}
          placeholder="Type a message for the displays"
          onChange={(event) => setCustom(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            const text = custom.trim();
            if (!text) return;
            timerActions.setMessage(text);
            setCustom('');
          }}
        />
        <div className="mt-3 grid grid-cols-3 gap-2">
          <Button size="sm" onClick={setTicker}>
            Ticker
          </Button>
          <Button size="sm" onClick={showFullScreen}>
            Full screen
          </Button>
          <Button size="sm" variant="danger-ghost" onClick={() => timerActions.clearMessage()} disabled={!message}>
            Clear
          </Button>
        </div>
      </section>
    </Card>
  );
}
