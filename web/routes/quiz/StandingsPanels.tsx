// The leaderboard (with the stage view toggles) and the results ledger.

import type { QuizState } from '../../stores/quiz/quizModel';
import { rankParticipants } from '../../stores/quiz/quizRanking';
import * as quiz from '../../stores/quiz/quizStore';
import { Button, Section } from '../../ui';

const number = (n: number) => n.toLocaleString();

export function LeaderboardPanel({ state }: { state: QuizState }) {
  const ranked = rankParticipants(state.participants);
  const leaders = ranked.filter((p) => p.leader).length;
  const onStage = state.audienceView === 'leaderboard';
  return (
    <Section title="Leaderboard" hint="Current standings">
      <ol className="space-y-1" data-testid="quiz-leaderboard">
        {ranked.map((p) => (
          <li key={p.id} className="flex items-center gap-2 rounded-md px-2 py-1.5 hover:bg-surface-2">
            <span className="min-w-0 flex-1 truncate text-sm font-medium text-fg">
              {p.rank}. {p.name}
            </span>
            {p.leader && p.score > 0 && (
              <span role="img" aria-label="Leader">
                🏆
              </span>
            )}
            {p.leader && leaders > 1 ? (
              <span className="rounded-full bg-warning-soft px-2 text-xs font-semibold text-warning-text">Joint first</span>
            ) : (
              p.tied && <span className="rounded-full bg-surface-2 px-2 text-xs font-semibold text-fg-muted">Tie</span>
            )}
            <span className="w-16 text-right text-sm font-semibold tabular-nums">{number(p.score)}</span>
            <Button size="sm" variant="ghost" onClick={() => quiz.showParticipantPerformance(p.id)}>
              Show performance
            </Button>
          </li>
        ))}
      </ol>
      <div className="flex flex-wrap gap-2">
        {onStage || state.audienceView === 'participant' ? (
          <Button size="sm" onClick={() => quiz.showAudienceView('question')}>
            Return stage display to question
          </Button>
        ) : (
          <Button size="sm" onClick={() => quiz.showAudienceView('leaderboard')}>
            Show leaderboard on stage
          </Button>
        )}
      </div>
    </Section>
  );
}

export function ResultsLedger({ state }: { state: QuizState }) {
  const results = [...state.results].reverse();
  return (
    <Section
      title="Results ledger"
      hint="Score history"
      actions={
        <Button size="sm" onClick={() => quiz.undoLastResult()} disabled={state.results.length === 0}>
          Undo last result
        </Button>
      }
    >
      {results.length === 0 ? (
        <p className="text-sm text-fg-muted">Results will appear here after answers are revealed.</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-sm" data-testid="quiz-ledger">
            <thead className="text-xs uppercase text-fg-muted">
              <tr>
                <th className="py-1 pr-3 font-medium">Question</th>
                <th className="py-1 pr-3 font-medium">Participant</th>
                <th className="py-1 pr-3 font-medium">Answer record</th>
                <th className="py-1 text-right font-medium">Points</th>
              </tr>
            </thead>
            <tbody>
              {results.map((r) => (
                <tr key={r.id} className="border-t border-line align-top">
                  <td className="max-w-[14rem] py-1.5 pr-3">
                    <span className="font-medium">
                      {r.questionNumber}
                      {r.bonus ? ' · Passed' : ''}
                    </span>
                    <span className="block truncate text-xs text-fg-muted">{r.questionPrompt}</span>
                  </td>
                  <td className="py-1.5 pr-3">{r.participantName}</td>
                  <td className="py-1.5 pr-3">
                    <span className={r.correct ? 'font-semibold text-success-text' : 'font-semibold text-danger-text'}>{r.correct ? 'Correct' : 'Incorrect'}</span>
                    <span className="block text-xs text-fg-muted">
                      Chose {r.selectedLabel}: {r.selectedText}
                    </span>
                    {!r.correct && (
                      <span className="block text-xs text-fg-muted">
                        Correct {r.correctLabel}: {r.correctText}
                      </span>
                    )}
                  </td>
                  <td className="py-1.5 text-right tabular-nums">+{number(r.pointsAwarded)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Section>
  );
}
