// /quiz: build a quiz deck, review and launch it, run it live, and look back
// at completed quizzes. The stage follows through the quiz store's channel.

import { Link } from '@tanstack/react-router';
import { useState } from 'react';
import { QuizCanvas } from '../../canvases/QuizCanvas';
import { useNow } from '../../canvases/useNow';
import { useStore } from '../../stores/createStore';
import { closeQuizDisplay, openQuizDisplay, QUIZ_DISPLAY_LABEL } from '../../stores/quizDisplayWindow';
import * as quiz from '../../stores/quiz/quizStore';
import { Button, Dialog, Notice, Page, PageHeader, Section, buttonClasses } from '../../ui';
import { useDisplayWindowOpen } from '../outputs/useDisplayWindowOpen';
import { HistoryPanel } from './HistoryPanel';
import { LiveControl } from './LiveControl';
import { ReviewDialog } from './ReviewDialog';
import { SetupPanels } from './SetupPanels';
import { LeaderboardPanel, ResultsLedger } from './StandingsPanels';
import { useConfirm } from './useConfirm';


function LiveBanner({ ask }: { ask: ReturnType<typeof useConfirm>['ask'] }) {
  const state = useStore(quiz.quizStore);
  if (state.phase !== 'live') return null;
  const onIntro = state.audienceView === 'intro' && state.introMedia !== null;
  let title = 'Quiz is live';
  let text = onIntro ? 'The opening screen is on stage. Question 1 and its timer are waiting.' : 'Question 1 is ready; its timer has not started.';
  if (state.gameEnded) {
    title = 'Quiz complete';
    text = 'The final leaderboard is on stage and the results are preserved below.';
  }
  return (
    <div className="mb-6 flex flex-wrap items-center justify-between gap-3 rounded-xl border border-accent bg-accent-soft px-5 py-4" role="status" data-testid="quiz-live-banner">
      <div>
        <p className="font-semibold text-accent-text">{title}</p>
        <p className="text-sm text-fg-muted">{text}</p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {!state.gameEnded && (
          <Button variant="danger" onClick={() => ask('End this quiz and show the final leaderboard?', () => quiz.endGame(), 'End quiz')}>
            End quiz
          </Button>
        )}
        {state.introMedia && !onIntro && (
          <Button onClick={() => quiz.showAudienceView('intro')} disabled={state.gameEnded}>
            Show opening screen
          </Button>
        )}
        {onIntro ? (
          <Button variant="primary" onClick={() => quiz.showAudienceView('question')}>
            Begin questions
          </Button>
        ) : (
          <span className="rounded-full bg-success-soft px-3 py-1 text-xs font-semibold text-success-text">Ready for stage</span>
        )}
      </div>
    </div>
  );
}

export default function QuizPage() {
  const state = useStore(quiz.quizStore);
  const now = useNow(250);
  const { ask, dialog } = useConfirm();
  const [reviewOpen, setReviewOpen] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(false);
  const [displayError, setDisplayError] = useState('');
  const live = state.phase === 'live';

  const quizDisplay = useDisplayWindowOpen(QUIZ_DISPLAY_LABEL);
  const onDisplay = async (act: () => Promise<void>) => {
    setDisplayError('');
    try {
      await act();
    } catch (error) {
      setDisplayError(error instanceof Error ? error.message : String(error));
    }
    quizDisplay.refresh();
  };

  return (
    <Page width="wide">
      <PageHeader
        eyebrow="Quiz mode"
        title="Question timer"
        subtitle="Build and run a timed quiz."
        actions={
          <>
            {live ? (
              <Button onClick={() => quiz.returnToSetup()}>Edit setup</Button>
            ) : (
              <Button variant="primary" onClick={() => setReviewOpen(true)}>
                Review and start
              </Button>
            )}
            <Button onClick={() => setPreviewOpen(true)}>Preview</Button>
            <Button icon="monitor" onClick={() => void onDisplay(openQuizDisplay)}>
              Open stage display
            </Button>
            {quizDisplay.open && (
              <Button variant="ghost" onClick={() => void onDisplay(closeQuizDisplay)}>
                Close quiz display
              </Button>
            )}
          </>
        }
      />
      {displayError && (
        <div className="mb-4">
          <Notice tone="warning">{displayError}</Notice>
        </div>
      )}
      <LiveBanner ask={ask} />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,1fr)_minmax(0,1fr)]">
        <div className="space-y-6">
          <Section title="Coordinator view" hint="Share a read-only quiz view.">
            <Link to="/collaboration" hash="quiz-coordinator-links" className={buttonClasses('secondary', 'sm')}>
              Share coordinator view
            </Link>
          </Section>
          <SetupPanels ask={ask} />
        </div>
        <div className="space-y-6">
          <LiveControl state={state} now={now} ask={ask} />
          <LeaderboardPanel state={state} />
          <ResultsLedger state={state} />
        </div>
      </div>
      <div className="mt-6">
        <HistoryPanel ask={ask} />
      </div>
      <ReviewDialog
        state={state}
        open={reviewOpen}
        onClose={() => setReviewOpen(false)}
        onPreview={() => {
          setReviewOpen(false);
          setPreviewOpen(true);
        }}
      />
      <Dialog open={previewOpen} size="lg" title={`${state.name} — Stage preview`} onDismiss={() => setPreviewOpen(false)} footer={<Button onClick={() => setPreviewOpen(false)}>Close</Button>}>
        <div className="overflow-hidden rounded-lg" data-testid="quiz-preview">
          <QuizCanvas state={state} now={now} />
        </div>
      </Dialog>
      {dialog}
    </Page>
  );
}
