// "Pre-game review": the launch checklist, the totals, and "Launch quiz".

import { participantNoun, type QuizState } from '../../stores/quiz/quizModel';
import { isReadyToLaunch, launchReadiness } from '../../stores/quiz/quizSetup';
import * as quiz from '../../stores/quiz/quizStore';
import { Button, Dialog, Icon, cx } from '../../ui';

const FORMAT_NAMES = { rotation: 'Automatic rotation', random: 'Random unused questions', pick: 'Pick a question' } as const;

export function ReviewDialog({ state, open, onClose, onPreview }: { state: QuizState; open: boolean; onClose: () => void; onPreview: () => void }) {
  const r = launchReadiness(state);
  const ready = isReadyToLaunch(r);
  const q = state.slides.length;
  const n = state.participants.length;
  const lines: Array<[string, string, boolean]> = [
    ['Question deck', `${q} question${q === 1 ? '' : 's'} loaded`, r.deck],
    ['Question content', 'Every question has 2–6 choices and an answer key', r.content],
    [participantNoun(state.participantType, true, true), `${n} ${participantNoun(state.participantType, n !== 1)} named`, r.named],
    ['Unique names', 'No duplicate leaderboard names', r.unique],
    ['Game format', FORMAT_NAMES[state.format], true],
  ];
  const figures: Array<[string, number]> = [
    ['Questions', q],
    [participantNoun(state.participantType, true, true), n],
    ['Total points', state.slides.reduce((sum, s) => sum + s.points, 0)],
  ];
  return (
    <Dialog
      open={open}
      title="Pre-game review"
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Continue editing</Button>
          <Button onClick={onPreview}>Preview stage</Button>
          <Button
            variant="primary"
            disabled={!ready}
            onClick={() => {
              if (quiz.startGame()) onClose();
            }}
          >
            Launch quiz
          </Button>
        </>
      }
    >
      <ul className="space-y-2" data-testid="quiz-review">
        {lines.map(([title, text, ok]) => (
          <li key={title} className="flex items-start gap-3">
            <span className={cx('mt-0.5', ok ? 'text-success-text' : 'text-warning-text')} aria-label={ok ? 'Ready' : 'Needs attention'} role="img">
              <Icon name={ok ? 'check' : 'alert'} />
            </span>
            <div>
              <p className="text-sm font-semibold text-fg">{title}</p>
              <p className="text-sm text-fg-muted">{text}</p>
            </div>
          </li>
        ))}
      </ul>
      <div className="mt-4 grid grid-cols-3 gap-3">
        {figures.map(([label, value]) => (
          <div key={label} className="rounded-md bg-surface-2 px-3 py-2 text-center">
            <p className="text-lg font-bold tabular-nums text-fg">{value.toLocaleString()}</p>
            <p className="text-xs text-fg-muted">{label}</p>
          </div>
        ))}
      </div>
      <p className="mt-4 text-xs text-fg-muted">
        Launching clears existing scores and answer history. The opening screen appears first when configured; Question 1 and its timer remain paused until the operator begins.
      </p>
      {!ready && <p className="mt-2 text-sm font-medium text-warning-text">Fix the items marked above before starting.</p>}
    </Dialog>
  );
}
