// "Live control": whose turn it is, the question and its countdown, the
// answer buttons, lifelines, lock and reveal, passing, the question board
// and the navigation between questions.

import { useState } from 'react';
import { formatTimerClock } from '../../formats/timerClock';
import {
  LIFELINES,
  LIFELINE_NAMES,
  activeLifeline,
  activeParticipant,
  currentSlide,
  optionLetter,
  timerRemaining,
  type QuizState,
} from '../../stores/quiz/quizModel';
import { canPass, passCandidates, unusedIndexes } from '../../stores/quiz/quizPlay';
import * as quiz from '../../stores/quiz/quizStore';
import { Button, Dialog, Field, Select, TextInput, cx } from '../../ui';
import type { useConfirm } from './useConfirm';

type Ask = ReturnType<typeof useConfirm>['ask'];

const number = (n: number) => n.toLocaleString();

function countdownClass(remaining: number): string {
  if (remaining <= 0) return 'text-red-600 dark:text-red-400';
  if (remaining <= 10) return 'text-amber-600 dark:text-amber-400';
  return 'text-green-700 dark:text-green-400';
}

function optionClass(state: QuizState, index: number, correctIndex: number): string {
  if (state.answerRevealed) {
    if (index === correctIndex) return 'border-green-600 bg-green-600 text-white';
    if (index === state.selectedAnswer) return 'border-red-600 bg-red-600 text-white';
    return 'border-line opacity-50';
  }
  return index === state.selectedAnswer ? 'border-accent bg-accent-soft text-accent-text ring-2 ring-accent' : 'border-line-strong hover:bg-surface-2';
}

function HelperDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [name, setName] = useState('');
  const submit = () => {
    if (name.trim()) quiz.useLifeline('nominate-helper', name);
    setName('');
    onClose();
  };
  return (
    <Dialog
      open={open}
      size="sm"
      title="Who has the contestant nominated?"
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="primary" onClick={submit}>
            Nominate
          </Button>
        </>
      }
    >
      <Field label="Helper's name">
        <TextInput value={name} maxLength={60} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && submit()} autoFocus />
      </Field>
    </Dialog>
  );
}

function AudienceEntry({ state }: { state: QuizState }) {
  const slide = currentSlide(state)!;
  const [values, setValues] = useState<string[]>(() => slide.options.map(() => ''));
  const numbers = values.map((v) => Math.min(100, Math.max(0, Math.round(Number(v) || 0))));
  const total = numbers.reduce((a, b) => a + b, 0);
  return (
    <div className="space-y-2 rounded-md border border-line p-3">
      <p className="text-sm font-medium text-fg">Enter the real audience result</p>
      <p className="text-xs text-fg-muted">Record a show of hands or poll. The percentages must total 100%.</p>
      <div className="flex flex-wrap gap-2">
        {slide.options.map((_, i) => (
          <label key={i} className="flex items-center gap-1 text-sm">
            {optionLetter(i)}
            <TextInput
              type="number"
              min={0}
              max={100}
              className="w-20"
              aria-label={`Option ${optionLetter(i)} percentage`}
              value={values[i] ?? ''}
              onChange={(e) => setValues(values.map((v, j) => (j === i ? e.target.value : v)))}
            />
          </label>
        ))}
      </div>
      <div className="flex items-center justify-between">
        <span className={cx('text-sm', total === 100 ? 'text-success-text' : 'text-fg-muted')}>Total: {total}%</span>
        <Button size="sm" disabled={total !== 100} onClick={() => quiz.setAudiencePercentages(numbers)}>
          Show audience percentages
        </Button>
      </div>
    </div>
  );
}

function QuestionBoard({ state, ask }: { state: QuizState; ask: Ask }) {
  const used = new Set(state.usedSlideIds);
  const usedCount = state.slides.filter((s) => used.has(s.id)).length;
  return (
    <div className="space-y-3 border-t border-line pt-4">
      <div className="flex items-center justify-between gap-3">
        <h3 className="text-sm font-semibold text-fg">Question board</h3>
        <span className="text-xs text-fg-muted">
          {usedCount} used · {state.slides.length - usedCount} remaining
        </span>
      </div>
      {usedCount > 0 && (
        <Select
          aria-label="Reopen a used question"
          value=""
          onChange={(e) => {
            const id = e.target.value;
            if (id) ask('Reopen this question and remove its recorded results?', () => quiz.reopenQuestion(id), 'Reopen');
          }}
        >
          <option value="">Reopen a used question…</option>
          {state.slides.map((s, i) =>
            used.has(s.id) ? (
              <option key={s.id} value={s.id}>
                Question {i + 1}
              </option>
            ) : null,
          )}
        </Select>
      )}
      <div className="grid grid-cols-10 gap-1" role="group" aria-label="Question board">
        {state.slides.map((s, i) => {
          const current = i === state.currentIndex;
          const isUsed = used.has(s.id);
          return (
            <button
              key={s.id}
              type="button"
              aria-label={`Question ${i + 1}${isUsed ? ', used' : ''}`}
              aria-current={current || undefined}
              disabled={(isUsed && !current) || state.gameEnded}
              onClick={() => quiz.select(i)}
              className={cx(
                'h-8 rounded text-xs font-semibold tabular-nums',
                current ? 'bg-accent text-accent-fg' : 'bg-surface-2 text-fg hover:bg-surface-3',
                isUsed && 'line-through opacity-60',
              )}
            >
              {i + 1}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function LiveControl({ state, now, ask }: { state: QuizState; now: number; ask: Ask }) {
  const [helperOpen, setHelperOpen] = useState(false);
  const slide = currentSlide(state);
  const player = activeParticipant(state);
  const lifeline = activeLifeline(state);
  const remaining = timerRemaining(state.timer, now);
  const running = state.timer.endsAt !== null;
  const last = state.results[state.results.length - 1];
  const showPass = state.answerRevealed && !!slide && state.selectedAnswer !== slide.correctIndex && state.participants.length > 1 && canPass(state);
  const candidates = passCandidates(state).filter((id) => id !== state.activeParticipantId);

  return (
    <section aria-labelledby="quiz-live-title" className="space-y-4 rounded-xl border border-line bg-surface p-5 shadow-card">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 id="quiz-live-title" className="text-[15px] font-semibold text-fg">
          Live control
        </h2>
        <div className="flex items-center gap-2">
          <Select aria-label="Active participant" value={state.activeParticipantId} onChange={(e) => quiz.assignParticipant(e.target.value)} className="w-44">
            {state.participants.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </Select>
          <span className="rounded-full bg-surface-2 px-2.5 py-1 text-sm font-semibold tabular-nums" data-testid="quiz-active-score">
            {number(player?.score ?? 0)}
          </span>
        </div>
      </div>

      {!slide ? (
        <div className="py-6 text-center">
          <p className="font-semibold text-fg">Add your first question</p>
          <p className="text-sm text-fg-muted">The stage display will wait safely until the deck is ready.</p>
        </div>
      ) : (
        <>
          <div>
            <p className="text-xs font-medium uppercase tracking-wide text-fg-muted" data-testid="quiz-live-question">
              {state.bonusAttempt ? 'Passed Question' : 'Question'} {state.currentIndex + 1} of {state.slides.length} · Playing for {player?.name}
            </p>
            <div className="mt-1 flex items-start justify-between gap-4">
              <h3 className="text-lg font-semibold text-fg">{slide.prompt || slide.title}</h3>
              <span className={cx('font-mono text-3xl font-bold tabular-nums', countdownClass(remaining))} data-testid="quiz-live-countdown">
                {formatTimerClock(remaining)}
              </span>
            </div>
          </div>

          {slide.options.some((o) => o) && (
            <div className="grid grid-cols-2 gap-2">
              {slide.options.map((text, i) => {
                const hidden = lifeline?.type === 'fifty-fifty' && lifeline.hiddenOptionIndexes.includes(i);
                return (
                  <button
                    key={i}
                    type="button"
                    data-testid="quiz-live-option"
                    disabled={state.answerLocked || state.answerRevealed || hidden || state.gameEnded}
                    onClick={() => (state.selectedAnswer === i ? quiz.clearAnswer() : quiz.selectAnswer(i))}
                    aria-pressed={state.selectedAnswer === i}
                    className={cx('flex items-center gap-2 rounded-md border px-3 py-2 text-left text-sm disabled:cursor-not-allowed', optionClass(state, i, slide.correctIndex), hidden && 'line-through opacity-40')}
                  >
                    <span className="font-bold">{optionLetter(i)}</span>
                    <span>{hidden ? 'Removed by 50/50' : text || `Option ${optionLetter(i)}`}</span>
                  </button>
                );
              })}
            </div>
          )}

          {!state.answerRevealed && player && (
            <div className="space-y-2">
              <p className="text-sm font-medium text-fg">{player.name}&apos;s lifelines</p>
              <p className="text-xs text-fg-muted">Each can be used once during this quiz.</p>
              <div className="flex flex-wrap gap-2">
                {LIFELINES.map((type) => {
                  const used = player.lifelinesUsed.includes(type);
                  return (
                    <Button
                      key={type}
                      size="sm"
                      disabled={used || state.answerLocked || state.gameEnded}
                      onClick={() => (type === 'nominate-helper' ? setHelperOpen(true) : quiz.useLifeline(type))}
                    >
                      <span className={used ? 'line-through' : undefined}>
                        {LIFELINE_NAMES[type]}
                        {used ? ' · Used' : ''}
                      </span>
                    </Button>
                  );
                })}
              </div>
              {lifeline?.type === 'nominate-helper' && lifeline.helperName && <p className="text-sm text-fg">Helper nominated: {lifeline.helperName}</p>}
              {lifeline?.type === 'ask-audience' && <AudienceEntry key={`${slide.id}-${state.activeParticipantId}`} state={state} />}
            </div>
          )}

          {!state.answerRevealed && (
            <p className="text-sm text-fg-muted" data-testid="quiz-live-status">
              {state.answerLocked
                ? 'Final answer locked · Ready to reveal'
                : state.selectedAnswer === null
                  ? 'Select the contestant’s answer'
                  : `${optionLetter(state.selectedAnswer)} selected · Ask: “Is that your final answer?”`}
            </p>
          )}

          <div className="flex flex-wrap items-center gap-2">
            {!state.answerRevealed ? (
              state.answerLocked ? (
                <Button variant="primary" onClick={() => quiz.revealAnswer()} disabled={state.gameEnded}>
                  Reveal correct answer
                </Button>
              ) : (
                <Button variant="primary" onClick={() => quiz.lockAnswer()} disabled={state.selectedAnswer === null || state.gameEnded}>
                  Lock final answer
                </Button>
              )
            ) : last && last.correct && last.slideId === slide.id ? (
              <span className="rounded-full bg-success-soft px-3 py-1 text-sm font-semibold text-success-text" data-testid="quiz-live-outcome">
                Correct · +{number(last.pointsAwarded)} points for {last.participantName}
              </span>
            ) : (
              <span className="rounded-full bg-danger-soft px-3 py-1 text-sm font-semibold text-danger-text" data-testid="quiz-live-outcome">
                Incorrect · Correct answer: {optionLetter(slide.correctIndex)}
              </span>
            )}
            {showPass &&
              (state.passTarget === 'next' ? (
                <Button onClick={() => quiz.passQuestionToNext()}>Pass to next participant</Button>
              ) : (
                candidates.length > 0 && (
                  <Select aria-label="Pass question to" value="" onChange={(e) => e.target.value && quiz.passQuestionTo(e.target.value)} className="w-52">
                    <option value="">Pass question to…</option>
                    {state.participants
                      .filter((p) => candidates.includes(p.id))
                      .map((p) => (
                        <option key={p.id} value={p.id}>
                          {p.name}
                        </option>
                      ))}
                  </Select>
                )
              ))}
          </div>

          <QuestionBoard state={state} ask={ask} />

          <div className="flex flex-wrap gap-2 border-t border-line pt-4">
            <Button size="sm" onClick={() => quiz.previous()} disabled={state.currentIndex === 0 || state.gameEnded}>
              Previous
            </Button>
            <Button size="sm" variant="primary" onClick={() => (running ? quiz.pause() : quiz.start())} disabled={state.gameEnded}>
              {running ? 'Pause' : state.timer.started ? 'Resume' : 'Start'}
            </Button>
            <Button size="sm" onClick={() => quiz.resetTimer()}>
              Reset timer
            </Button>
            <Button size="sm" onClick={() => quiz.undoLastResult()} disabled={state.results.length === 0}>
              Undo last result
            </Button>
            {state.format === 'random' ? (
              <Button size="sm" onClick={() => quiz.selectRandomUnused()} disabled={unusedIndexes(state).length === 0 || state.gameEnded}>
                Random question
              </Button>
            ) : (
              <Button size="sm" onClick={() => quiz.next()} disabled={state.currentIndex >= state.slides.length - 1 || state.gameEnded}>
                Next
              </Button>
            )}
          </div>
          <p className="text-xs text-fg-muted">Reset timer returns the current question to its full time. Undo last result removes the latest score and reopens that answer.</p>
          <Button size="sm" variant="danger-ghost" onClick={() => ask('Reset the quiz score and return to Question 1?', () => quiz.resetGame(), 'Reset')}>
            Reset game and score
          </Button>
        </>
      )}
      <HelperDialog open={helperOpen} onClose={() => setHelperOpen(false)} />
    </section>
  );
}
