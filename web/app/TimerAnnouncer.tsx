// A polite live region in the operator's frame that tells a screen-reader
// user when a minute is left, when time is up, and when the timer is paused
// or resumed. Visually hidden; silent for every other second.

import { useEffect, useRef, useState } from 'react';
import { timerAnnouncement, type AnnounceView } from '../stores/timerAnnouncements';
import { useTimer } from '../stores/useTimer';

export function TimerAnnouncer() {
  const timer = useTimer();
  const view: AnnounceView = { live: timer.state.live, counting: timer.state.endsAt !== null, remaining: timer.remaining };
  const previous = useRef<AnnounceView | null>(null);
  const [text, setText] = useState('');

  const sentence = timerAnnouncement(previous.current, view);
  previous.current = view;

  const pending = useRef<number | undefined>(undefined);
  useEffect(() => {
    if (!sentence) return;
    // Empty first, so the same sentence twice in a row (pause, resume, pause)
    // is still a change the screen reader announces.
    setText('');
    window.clearTimeout(pending.current);
    pending.current = window.setTimeout(() => setText(sentence), 60);
  });
  useEffect(() => () => window.clearTimeout(pending.current), []);

  return (
    <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="timer-announcer">
      {text}
    </div>
  );
}
