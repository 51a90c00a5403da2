// /quiz-display: the quiz stage full screen, following the quiz store of
// this window (kept identical to the operator's through its channel).

import { QuizCanvas } from '../../canvases/QuizCanvas';
import { useNow } from '../../canvases/useNow';
import { useWakeLock } from '../../canvases/useWakeLock';
import { useStore } from '../../stores/createStore';
import { quizStore } from '../../stores/quiz/quizStore';
import { DISPLAY_PAGE_STYLE, useBlackDocument } from '../display/displayShared';

export default function QuizDisplayPage() {
  useWakeLock();
  useBlackDocument();
  const state = useStore(quizStore);
  const now = useNow(250);
  return (
    <main style={DISPLAY_PAGE_STYLE} aria-label="Quiz display">
      <QuizCanvas state={state} now={now} variant="fullscreen" />
    </main>
  );
}
