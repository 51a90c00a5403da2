// Completed quizzes with their detailed exports.

import { useState } from 'react';
import { exportQuizReport, QUIZ_REPORT_FAILED } from '../../reports/quiz/saveQuizReport';
import { useStore } from '../../stores/createStore';
import { quizHistoryStore, removeQuizHistoryEntry, type QuizHistoryEntry } from '../../stores/quiz/quizHistory';
import { participantNoun } from '../../stores/quiz/quizModel';
import { Button, Notice, Section } from '../../ui';
import type { useConfirm } from './useConfirm';

type Ask = ReturnType<typeof useConfirm>['ask'];

export function HistoryPanel({ ask }: { ask: Ask }) {
  const history = useStore(quizHistoryStore);
  const [busy, setBusy] = useState<string | null>(null);
  const [status, setStatus] = useState<{ text: string; failed: boolean } | null>(null);

  const exportEntry = async (entry: QuizHistoryEntry, kind: 'csv' | 'pdf') => {
    setStatus(null);
    setBusy(`${entry.id}:${kind}`);
    try {
      const text = await exportQuizReport(entry, kind);
      if (text) setStatus({ text, failed: false });
    } catch {
      setStatus({ text: QUIZ_REPORT_FAILED, failed: true });
    } finally {
      setBusy(null);
    }
  };

  return (
    <Section title="Completed quizzes" hint="Review past sessions here, or export the complete scoring audit." id="quiz-history">
      <p className="-mt-2 text-xs font-medium uppercase tracking-wide text-fg-subtle">Quiz history</p>
      {status && <Notice tone={status.failed ? 'danger' : 'success'}>{status.text}</Notice>}
      {history.length === 0 ? (
        <p className="text-sm text-fg-muted">Completed quizzes will appear here after you select End quiz.</p>
      ) : (
        <ul className="space-y-2">
          {history.map((entry) => {
            const correct = entry.results.filter((r) => r.correct).length;
            const count = entry.participants.length;
            return (
              <li key={entry.id} className="flex flex-wrap items-center gap-3 rounded-md border border-line px-3 py-2" data-testid="quiz-history-entry">
                <div className="min-w-0 flex-1">
                  <p className="truncate text-sm font-semibold text-fg">{entry.name}</p>
                  <p className="text-xs text-fg-muted">
                    {new Date(entry.endedAt).toLocaleString()} · {count} {participantNoun(entry.participantType, count !== 1)} · {correct}/{entry.results.length} correct
                  </p>
                </div>
                {(['pdf', 'csv'] as const).map((kind) => (
                  <Button key={kind} size="sm" disabled={busy !== null} onClick={() => exportEntry(entry, kind)}>
                    {busy === `${entry.id}:${kind}` ? 'Preparing…' : kind === 'pdf' ? 'Detailed PDF' : 'Detailed CSV'}
                  </Button>
                ))}
                <Button size="sm" variant="danger-ghost" onClick={() => ask('Remove this completed quiz from local history?', () => removeQuizHistoryEntry(entry.id), 'Remove')}>
                  Remove
                </Button>
              </li>
            );
          })}
        </ul>
      )}
    </Section>
  );
}
