// The setup side of the quiz screen: opening media, stage style, game
// format and passing, participants, and the question deck editor. Every
// control is disabled while the quiz is live.

import { useRef, useState, type ChangeEvent } from 'react';
import { useStore } from '../../stores/createStore';
import { OPTION_LETTERS, participantNoun, type PassScoringMode, type QuizFormat, type QuizSlide, type QuizState, type QuizTheme } from '../../stores/quiz/quizModel';
import * as quiz from '../../stores/quiz/quizStore';
import { withoutOption } from '../../stores/quiz/quizSetup';
import { STORAGE_FULL_MESSAGE } from '../../stores/storage';
import { Button, Field, IconButton, Notice, Section, SegmentedControl, Select, TextInput, cx } from '../../ui';
import { THEME_BACKGROUNDS } from '../../canvases/quizStage';
import { DraftInput, DraftTextarea } from './DraftText';
import { ImportPanel } from './ImportPanel';
import { checkBackgroundFile, checkIntroFile, readChosenMedia } from './mediaFiles';
import type { useConfirm } from './useConfirm';

type Ask = ReturnType<typeof useConfirm>['ask'];

const number = (n: number) => n.toLocaleString();

function OpeningScreen({ state, live }: { state: QuizState; live: boolean }) {
  const input = useRef<HTMLInputElement>(null);
  const [error, setError] = useState('');
  const media = state.introMedia;
  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const problem = await readChosenMedia(
      event,
      checkIntroFile,
      (dataUrl, file, kind) => {
        const next = { type: kind, dataUrl, fileName: file.name, soundEnabled: kind === 'video', loop: true };
        if (!quiz.quizFitsWith({ introMedia: next })) return STORAGE_FULL_MESSAGE;
        quiz.setIntroMedia(next);
        return '';
      },
      'Tavrelin could not read that intro file.',
    );
    setError(problem);
  };
  return (
    <Section title="Opening screen" hint="Show an optional image or video before Question 1. Launching the quiz will not start the question timer.">
      <div className="flex flex-wrap gap-2">
        <Button onClick={() => input.current?.click()} disabled={live}>
          {media ? 'Replace media' : 'Add image or video'}
        </Button>
        {media && (
          <Button variant="danger-ghost" onClick={() => quiz.setIntroMedia(null)} disabled={live}>
            Remove
          </Button>
        )}
        <input ref={input} type="file" hidden accept=".png,.jpg,.jpeg,.webp,.mp4,.webm,image/png,image/jpeg,image/webp,video/mp4,video/webm" onChange={choose} data-testid="quiz-intro-file" />
      </div>
      {error && <Notice tone="danger">{error}</Notice>}
      {media && (
        <div className="flex items-start gap-4">
          {media.type === 'video' ? (
            <video src={media.dataUrl} className="h-24 w-40 rounded-md bg-black object-contain" muted loop autoPlay playsInline aria-label="Opening video preview" />
          ) : (
            <img src={media.dataUrl} className="h-24 w-40 rounded-md bg-black object-contain" alt="Opening image preview" />
          )}
          <div className="min-w-0 space-y-2 text-sm">
            <p className="truncate font-medium text-fg">{media.fileName}</p>
            <p className="text-fg-muted">{media.type === 'video' ? 'Opening video' : 'Opening image'}</p>
            {media.type === 'video' && (
              <>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={media.soundEnabled} onChange={(e) => quiz.updateIntroMedia({ soundEnabled: e.target.checked })} disabled={live} />
                  Play sound
                </label>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={media.loop} onChange={(e) => quiz.updateIntroMedia({ loop: e.target.checked })} disabled={live} />
                  Loop until questions begin
                </label>
              </>
            )}
          </div>
        </div>
      )}
    </Section>
  );
}

const THEME_CARDS: Array<{ theme: QuizTheme; name: string; text: string }> = [
  { theme: 'tavrelin', name: 'Tavrelin', text: 'Calm green stage' },
  { theme: 'game-show', name: 'Game show', text: 'Deep blue, violet and gold' },
  { theme: 'spotlight', name: 'Spotlight', text: 'Clean cyan-lit stage' },
];

function DisplayStyle({ state, live }: { state: QuizState; live: boolean }) {
  const input = useRef<HTMLInputElement>(null);
  const [error, setError] = useState('');
  const { appearance } = state;
  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const problem = await readChosenMedia(
      event,
      checkBackgroundFile,
      (backgroundImage, file) => {
        const patch = { backgroundImage, backgroundFileName: file.name };
        if (!quiz.quizFitsWith({ appearance: patch })) return STORAGE_FULL_MESSAGE;
        quiz.updateAppearance(patch);
        return '';
      },
      'Tavrelin could not read that background image.',
    );
    setError(problem);
  };
  return (
    <Section
      title="Quiz display style"
      hint="Choose a stage theme or use your own background image. This also styles the leaderboard and participant results."
      actions={
        <Button size="sm" onClick={() => input.current?.click()} disabled={live}>
          {appearance.backgroundImage ? 'Replace background' : 'Upload background'}
        </Button>
      }
    >
      <input ref={input} type="file" hidden accept=".png,.jpg,.jpeg,.webp,image/png,image/jpeg,image/webp" onChange={choose} data-testid="quiz-background-file" />
      <div className="grid grid-cols-3 gap-3" role="radiogroup" aria-label="Stage theme">
        {THEME_CARDS.map((card) => {
          const chosen = appearance.theme === card.theme && !appearance.backgroundImage;
          return (
            <button
              key={card.theme}
              type="button"
              role="radio"
              aria-checked={chosen}
              disabled={live}
              onClick={() => quiz.updateAppearance({ theme: card.theme, backgroundImage: null, backgroundFileName: '' })}
              className={cx('rounded-lg border p-2 text-left disabled:opacity-60', chosen ? 'border-accent ring-2 ring-accent' : 'border-line hover:border-line-strong')}
            >
              <span className="block h-12 rounded-md" style={{ background: THEME_BACKGROUNDS[card.theme] }} />
              <span className="mt-2 block text-sm font-semibold text-fg">{card.name}</span>
              <span className="block text-xs text-fg-muted">{card.text}</span>
            </button>
          );
        })}
      </div>
      {error && <Notice tone="danger">{error}</Notice>}
      {appearance.backgroundImage && (
        <div className="flex items-center gap-4">
          <img src={appearance.backgroundImage} alt="Background preview" className="h-16 w-28 rounded-md object-cover" />
          <div className="min-w-0 flex-1 space-y-1">
            <p className="truncate text-sm font-medium text-fg">{appearance.backgroundFileName || 'Background image'}</p>
            <label className="block text-sm text-fg-muted">
              Background darkness · {Math.round(appearance.overlayOpacity * 100)}%
              <input
                type="range"
                min={20}
                max={90}
                step={5}
                value={Math.round(appearance.overlayOpacity * 100)}
                disabled={live}
                onChange={(e) => quiz.updateAppearance({ overlayOpacity: Number(e.target.value) / 100 })}
                className="mt-1 block w-full"
              />
            </label>
          </div>
          <Button variant="danger-ghost" size="sm" disabled={live} onClick={() => quiz.updateAppearance({ backgroundImage: null, backgroundFileName: '' })}>
            Remove
          </Button>
        </div>
      )}
    </Section>
  );
}

const FORMAT_TEXT: Record<QuizFormat, (noun: string) => string> = {
  rotation: (n) => `Questions rotate evenly through the ${n} list. Question 1 goes to the first, Question 2 to the second, and so on.`,
  random: (n) => `Tavrelin chooses an unused question at random and rotates through the ${n} list.`,
  pick: (n) => `The host chooses any unused question number. The controller assigns the ${n} before play.`,
};

const PASS_MODES: Array<{ value: PassScoringMode; label: string }> = [
  { value: 'off', label: 'Do not pass it on' },
  { value: 'full', label: 'Pass on for full points' },
  { value: 'half', label: 'Pass on for half points' },
  { value: 'percentage', label: 'Pass on for a percentage' },
  { value: 'fixed', label: 'Pass on for fixed points' },
];

function GameSetup({ state, live }: { state: QuizState; live: boolean }) {
  const noun = participantNoun(state.participantType, false);
  const maxPasses = Math.max(1, state.participants.length - 1);
  return (
    <Section title="Game setup" hint={`${participantNoun(state.participantType, true, true)} and question format`}>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Playing as" as="group">
          <SegmentedControl
            value={state.participantType}
            disabled={live}
            onChange={(type) => quiz.configure(type, state.format)}
            options={[
              { value: 'individual', label: 'Individuals' },
              { value: 'team', label: 'Teams' },
            ]}
          />
        </Field>
        <Field label="Question format">
          <Select value={state.format} disabled={live} onChange={(e) => quiz.configure(state.participantType, e.target.value as QuizFormat)}>
            <option value="rotation">Automatic rotation</option>
            <option value="random">Random unused question</option>
            <option value="pick">Pick a question</option>
          </Select>
        </Field>
      </div>
      <p className="text-sm text-fg-muted">{FORMAT_TEXT[state.format](noun)}</p>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="If an answer is missed">
          <Select value={state.passScoringMode} disabled={live} onChange={(e) => quiz.configurePassScoring(e.target.value)}>
            {PASS_MODES.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </Select>
        </Field>
        {(state.passScoringMode === 'percentage' || state.passScoringMode === 'fixed') && (
          <Field label={state.passScoringMode === 'percentage' ? 'Percentage' : 'Points'}>
            <TextInput
              type="number"
              min={0}
              max={state.passScoringMode === 'percentage' ? 100 : 1_000_000}
              value={state.passScoringValue}
              disabled={live}
              onChange={(e) => quiz.configurePassScoring(state.passScoringMode, Number(e.target.value))}
            />
          </Field>
        )}
        {state.passScoringMode !== 'off' && (
          <>
            <Field label="Pass to">
              <Select value={state.passTarget} disabled={live} onChange={(e) => quiz.configurePassing(e.target.value as 'select' | 'next', state.maximumPasses)}>
                <option value="select">Operator selects</option>
                <option value="next">Next participant</option>
              </Select>
            </Field>
            <Field label="Maximum passes">
              <TextInput
                type="number"
                min={1}
                max={maxPasses}
                value={Math.min(state.maximumPasses, maxPasses)}
                disabled={live}
                onChange={(e) => quiz.configurePassing(state.passTarget, Math.min(maxPasses, Number(e.target.value)))}
              />
            </Field>
          </>
        )}
      </div>
      <p className="text-xs text-fg-muted">A pass is offered only after an incorrect answer. Scoring is recorded only when the receiving participant answers correctly.</p>
      <div className="space-y-2" role="list" aria-label={participantNoun(state.participantType, true, true)}>
        {state.participants.map((p, i) => (
          <div key={p.id} role="listitem" className="flex items-center gap-2">
            <span className="w-6 text-right text-sm tabular-nums text-fg-muted">{i + 1}</span>
            <DraftInput
              aria-label={`${participantNoun(state.participantType, false, true)} ${i + 1} name`}
              value={p.name}
              maxLength={60}
              disabled={live}
              onCommit={(text) => quiz.renameParticipant(p.id, text)}
            />
            <IconButton icon="trash" label={`Remove ${p.name}`} disabled={live || state.participants.length <= 1} onClick={() => quiz.removeParticipant(p.id)} />
          </div>
        ))}
      </div>
      <Button onClick={() => quiz.addParticipant()} disabled={live || state.participants.length >= 12}>
        Add {noun}
      </Button>
    </Section>
  );
}

const TIMES = [15, 20, 30, 45, 60, 90, 120];
const POINTS = [100, 200, 300, 500, 1000, 2000, 5000];

/** The value itself joined to the usual choices, so an imported 37 s is still shown. */
const choicesWith = (list: number[], value: number) => (list.includes(value) ? list : [...list, value].sort((a, b) => a - b));

function QuestionCard({ slide, index, current, live, ask }: { slide: QuizSlide; index: number; current: boolean; live: boolean; ask: Ask }) {
  const headerLabel = `Question ${index + 1}${current ? ' · On stage' : ''}`;
  return (
    <div className={cx('rounded-lg border', current ? 'border-accent' : 'border-line')} data-testid="quiz-question-card">
      <button type="button" className="flex w-full items-center justify-between gap-3 px-4 py-3 text-left" onClick={() => quiz.select(index)} aria-expanded={current}>
        <span className="text-sm font-semibold text-fg">{headerLabel}</span>
        {!current && <span className="min-w-0 flex-1 truncate text-right text-sm text-fg-muted">{slide.prompt || 'No question text yet'}</span>}
      </button>
      {current && (
        <div className="space-y-3 border-t border-line px-4 py-4">
          <Field label="Title">
            <DraftInput value={slide.title} maxLength={80} disabled={live} onCommit={(text) => quiz.updateSlide(slide.id, { title: text })} />
          </Field>
          <Field label="Question">
            <DraftTextarea
              className="w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm text-fg disabled:opacity-60"
              rows={2}
              maxLength={500}
              placeholder="Enter the question shown to the audience…"
              value={slide.prompt}
              disabled={live}
              onCommit={(text) => quiz.updateSlide(slide.id, { prompt: text })}
            />
          </Field>
          <fieldset className="space-y-2">
            <legend className="mb-1 text-sm font-medium text-fg">Answer choices</legend>
            {slide.options.map((option, i) => (
              <div key={i} className="flex items-center gap-2">
                <input
                  type="radio"
                  name={`correct-${slide.id}`}
                  aria-label={`Option ${OPTION_LETTERS[i]} is correct`}
                  checked={slide.answerConfirmed && slide.correctIndex === i}
                  disabled={live}
                  onChange={() => quiz.updateSlide(slide.id, { correctIndex: i, answerConfirmed: true })}
                />
                <span className="w-4 text-sm font-semibold text-fg-muted">{OPTION_LETTERS[i]}</span>
                <DraftInput
                  aria-label={`Option ${OPTION_LETTERS[i]}`}
                  placeholder={`Option ${OPTION_LETTERS[i]}`}
                  value={option}
                  maxLength={180}
                  disabled={live}
                  onCommit={(text) => quiz.updateSlide(slide.id, { options: slide.options.map((o, j) => (j === i ? text : o)) })}
                />
                {slide.options.length > 2 && (
                  <IconButton
                    icon="trash"
                    label={`Remove option ${OPTION_LETTERS[i]}`}
                    disabled={live}
                    onClick={() => {
                      const patch = withoutOption(slide, i);
                      if (patch) quiz.updateSlide(slide.id, patch);
                    }}
                  />
                )}
              </div>
            ))}
          </fieldset>
          {slide.options.length < 6 && (
            <Button size="sm" variant="ghost" disabled={live} onClick={() => quiz.updateSlide(slide.id, { options: [...slide.options, ''] })}>
              Add answer choice
            </Button>
          )}
          {!slide.answerConfirmed && <Notice tone="warning">Correct answer missing — select the correct choice before starting the quiz.</Notice>}
          <div className="grid grid-cols-2 gap-3">
            <Field label="Time">
              <Select value={slide.durationSeconds} disabled={live} onChange={(e) => quiz.updateSlide(slide.id, { durationSeconds: Number(e.target.value) })}>
                {choicesWith(TIMES, slide.durationSeconds).map((t) => (
                  <option key={t} value={t}>
                    {t} s
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="Points">
              <Select value={slide.points} disabled={live} onChange={(e) => quiz.updateSlide(slide.id, { points: Number(e.target.value) })}>
                {choicesWith(POINTS, slide.points).map((p) => (
                  <option key={p} value={p}>
                    {number(p)}
                  </option>
                ))}
              </Select>
            </Field>
          </div>
          <Button variant="danger-ghost" size="sm" disabled={live} onClick={() => ask(`Remove ${slide.title}?`, () => quiz.removeSlide(slide.id), 'Remove')}>
            Remove
          </Button>
        </div>
      )}
    </div>
  );
}

function DeckEditor({ state, live, ask }: { state: QuizState; live: boolean; ask: Ask }) {
  const [name, setName] = useState<string | null>(null);
  return (
    <Section title="Question deck" hint="Edit the questions shown on stage.">
      <div className="flex items-end gap-3">
        <Field label="Quiz name" className="flex-1">
          <TextInput
            value={name ?? state.name}
            maxLength={80}
            disabled={live}
            onChange={(e) => setName(e.target.value)}
            onBlur={() => {
              if (name !== null) quiz.rename(name);
              setName(null);
            }}
          />
        </Field>
        <span className="pb-2 text-sm tabular-nums text-fg-muted">{state.slides.length}/100</span>
      </div>
      <div className="space-y-2">
        {state.slides.map((slide, i) => (
          <QuestionCard key={slide.id} slide={slide} index={i} current={i === state.currentIndex} live={live} ask={ask} />
        ))}
      </div>
      <Button onClick={() => quiz.addSlide()} disabled={live || state.slides.length >= 100}>
        Add question
      </Button>
    </Section>
  );
}

export function SetupPanels({ ask }: { ask: Ask }) {
  const state = useStore(quiz.quizStore);
  const live = state.phase === 'live';
  return (
    <div className="space-y-6">
      <ImportPanel state={state} live={live} ask={ask} />
      <GameSetup state={state} live={live} />
      <DeckEditor state={state} live={live} ask={ask} />
      <OpeningScreen state={state} live={live} />
      <DisplayStyle state={state} live={live} />
    </div>
  );
}
