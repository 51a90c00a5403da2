// "Questions": importing a deck from a file (checked, then confirmed in a
// dialog before it replaces the deck), the sample files, and the buttons
// that reset the game or delete the deck.

import { useRef, useState, type ChangeEvent } from 'react';
import type { QuizImportResult } from '../../import/quiz/quizImport';
import { QuizImportError } from '../../import/quiz/quizImportRules';
import { saveQuizSample, type SampleFormat } from '../../import/quiz/quizSamples';
import { OPTION_LETTERS, type QuizState } from '../../stores/quiz/quizModel';
import * as quiz from '../../stores/quiz/quizStore';
import { Button, Dialog, Notice, Section } from '../../ui';
import type { useConfirm } from './useConfirm';

type Ask = ReturnType<typeof useConfirm>['ask'];

function ImportDialog({ result, onClose }: { result: QuizImportResult; onClose: () => void }) {
  const count = result.slides.length;
  return (
    <Dialog
      open
      size="lg"
      title={`Import ${count} questions?`}
      description={`${result.fileName} passed validation. Importing it will replace every question in the current deck and reset scores, picked questions, lifelines and quiz history.`}
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button
            variant="primary"
            onClick={async () => {
              const { quizNameFromFile } = await import('../../import/quiz/quizImport');
              quiz.replaceSlides(result.slides, quizNameFromFile(result.fileName));
              onClose();
            }}
          >
            Replace deck and import
          </Button>
        </>
      }
    >
      <div className="space-y-3">
        {result.warnings.map((w) => (
          <div key={w} className="rounded-md border border-amber-300 bg-warning-soft px-3 py-2 text-sm text-warning-text">
            {w}
          </div>
        ))}
        <ol className="space-y-2">
          {result.slides.slice(0, 10).map((s, i) => (
            <li key={s.id} className="flex items-start justify-between gap-3 rounded-md border border-line px-3 py-2">
              <div className="min-w-0">
                <p className="text-sm font-medium text-fg">
                  {i + 1}. {s.prompt}
                </p>
                <p className="text-xs text-fg-muted">
                  Correct: {s.answerConfirmed ? `${OPTION_LETTERS[s.correctIndex]} — ${s.options[s.correctIndex]}` : 'Needs review — choose the correct answer after import'}
                </p>
              </div>
              <span className="shrink-0 rounded-full bg-surface-2 px-2 py-0.5 text-xs font-semibold text-fg-muted">{s.points.toLocaleString()} pts</span>
            </li>
          ))}
        </ol>
        {count > 10 && <p className="text-sm text-fg-muted">…and {count - 10} more</p>}
      </div>
    </Dialog>
  );
}

export function ImportPanel({ state, live, ask }: { state: QuizState; live: boolean; ask: Ask }) {
  const input = useRef<HTMLInputElement>(null);
  const [reading, setReading] = useState(false);
  const [error, setError] = useState('');
  const [status, setStatus] = useState('');
  const [result, setResult] = useState<QuizImportResult | null>(null);

  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    setError('');
    setStatus('');
    setReading(true);
    try {
      const { importQuizFile } = await import('../../import/quiz/quizImport');
      setResult(await importQuizFile(file));
    } catch (e) {
      setError(e instanceof QuizImportError ? e.message : 'The file could not be read.');
    } finally {
      setReading(false);
    }
  };

  const sample = async (format: SampleFormat) => {
    setStatus('');
    const outcome = await saveQuizSample(format);
    if (outcome.ok) setStatus(outcome.message);
    else setError(outcome.message);
  };

  const count = state.slides.length;
  return (
    <Section
      title="Questions"
      hint="Import Excel, CSV, Word or a text-based PDF."
      actions={
        <>
          <Button variant="primary" icon="upload" onClick={() => input.current?.click()} disabled={live || reading}>
            {reading ? 'Checking file…' : 'Import questions'}
          </Button>
        </>
      }
    >
      <input ref={input} type="file" hidden accept=".xlsx,.csv,.docx,.pdf" onChange={choose} data-testid="quiz-import-file" />
      {count > 0 && (
        <div className="flex flex-wrap gap-2">
          <Button size="sm" disabled={live} onClick={() => ask('Reset scores, results and lifelines for another round?', () => quiz.resetGame(), 'Reset game')}>
            Reset game
          </Button>
          <Button size="sm" variant="danger-ghost" disabled={live} onClick={() => ask(`Delete all ${count} questions?`, () => quiz.clearSlides(), 'Delete questions')}>
            Delete questions
          </Button>
        </div>
      )}
      <details className="rounded-md border border-line px-4 py-3 text-sm">
        <summary className="cursor-pointer font-medium text-fg">Import help</summary>
        <div className="mt-3 space-y-3 text-fg-muted">
          <div>
            <p className="font-medium text-fg">Excel or CSV</p>
            <p>Use a sample file to prepare your questions.</p>
            <div className="mt-2 flex gap-2">
              <Button size="sm" onClick={() => sample('xlsx')}>
                Sample Excel
              </Button>
              <Button size="sm" onClick={() => sample('csv')}>
                Sample CSV
              </Button>
            </div>
          </div>
          <div>
            <p className="font-medium text-fg">Word or text-based PDF</p>
            <p>Number each question and place each choice on a new line. A–F labels are optional.</p>
            <p>
              Optional: <code className="font-mono">Answer: B</code>, <code className="font-mono">Time: 30</code> and <code className="font-mono">Points: 100</code>
            </p>
            <p>Scanned PDFs are not supported. Use a PDF where you can select the text.</p>
          </div>
        </div>
      </details>
      {error && (
        <p role="alert" className="whitespace-pre-line text-sm text-danger-text" data-testid="quiz-import-error">
          {error}
        </p>
      )}
      {status && <Notice tone="success">{status}</Notice>}
      {result && <ImportDialog result={result} onClose={() => setResult(null)} />}
    </Section>
  );
}
