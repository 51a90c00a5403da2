// The activity entries the system writes, one builder per entry, so every
// writer uses the same wording. Builders are pure: they answer a draft that
// the activity store stamps with an id and a time.

export const ACTIVITY_CATEGORIES = ['timer', 'programme', 'collaboration', 'quiz', 'system'] as const;
export type ActivityCategory = (typeof ACTIVITY_CATEGORIES)[number];

export interface ActivityDraft {
  category: ActivityCategory;
  action: string;
  detail: string;
  /** Who acted; "Operator" when not given. */
  actor?: string;
}

const draft = (category: ActivityCategory, action: string, detail: string, actor?: string): ActivityDraft =>
  actor === undefined ? { category, action, detail } : { category, action, detail, actor };

/** Main countdown. Clocks are timer clocks ("05:00", "-01:23"). */
export const timerActivity = {
  started: (clock: string) => draft('timer', 'Timer started', `${clock} countdown started.`),
  paused: (clock: string) => draft('timer', 'Timer paused', `Paused with ${clock} remaining.`),
  resumed: (clock: string) => draft('timer', 'Timer resumed', `Resumed with ${clock} remaining.`),
  reset: (clock: string) => draft('timer', 'Timer reset', `Returned to ${clock}.`),
  ended: () => draft('timer', 'Timer ended', 'The active timer was ended.'),
  adjusted: (clock: string, added: boolean) => draft('timer', 'Time adjusted', `${clock} ${added ? 'added' : 'removed'}.`),
};

/** Live programme runs. */
export const programmeActivity = {
  launched: (programme: string, clock: string, firstItem: string) =>
    draft('programme', 'Programme launched', `${programme} opened in the operator console and is ready to start. Main timer set to ${clock} for ${firstItem.trim() || 'the first item'}.`),
  startedByHand: (programme: string, item: string) => draft('programme', 'Programme started', `${programme} started. Current item: ${item}.`),
  startedAutomatically: (programme: string, itemCount: number, item: string) =>
    draft('programme', 'Programme started', `${programme} started with ${itemCount} items. Current item: ${item}.`),
  movedToNext: (item: string) => draft('programme', 'Moved to next item', `Current item: ${item}.`),
  itemSelected: (item: string) => draft('programme', 'Programme item selected', `Current item: ${item}.`),
  upcomingReordered: (count: number) => draft('programme', 'Upcoming programme reordered', `${count} upcoming items reordered.`),
  ended: (programme: string) => draft('programme', 'Programme ended', `${programme} was completed.`),
  stoppedAutomatically: (programme: string) => draft('programme', 'Programme stopped automatically', `${programme} reached its planned finish.`),
  automaticStartBlocked: (programme: string) =>
    draft('programme', 'Automatic start blocked', `${programme} was not started because another timer was live.`),
  recoveryApproved: (itemCount: number, minutes: number) =>
    draft('programme', 'Zazuz Idev plan approved', `${itemCount} upcoming item${itemCount === 1 ? ' was' : 's were'} adjusted to recover ${minutes} minute${minutes === 1 ? '' : 's'}.`),
};

/** Collaboration requests and decisions. Message contents are never logged. */
export const collaborationActivity = {
  messageReceived: (senderName: string, role: string, urgent: boolean) =>
    draft('collaboration', urgent ? 'Urgent message received' : 'Message received', `Message received from ${role}. Content is not stored in the activity log.`, senderName),
  timingRequestReceived: (requesterName: string, role: string, adjustmentMs: number) =>
    draft('collaboration', 'Timing request received', `${role} requested a ${Math.round(adjustmentMs / 60_000)} minute adjustment.`, requesterName),
  reorderRequested: (requesterName: string, role: string) =>
    draft('collaboration', 'Programme reorder requested', `${role} requested a new order for upcoming items.`, requesterName),
  timingDecision: (requesterName: string, approved: boolean) =>
    draft('collaboration', `Timing request ${approved ? 'approved' : 'declined'}`, `${requesterName}'s request was ${approved ? 'applied' : 'declined'}.`),
  reorderDecision: (requesterName: string, approved: boolean) => {
    const decision = approved ? 'approved' : 'declined';
    return draft('collaboration', `Reorder request ${decision}`, `${requesterName}'s programme reorder was ${decision}.`);
  },
  roomEnded: () => draft('collaboration', 'Collaboration room ended', 'All active room links were disabled.'),
};

export type QuizLifeline = '50/50' | 'Ask the audience' | 'Nominate a helper';

/** Quiz play and scoring. */
export const quizActivity = {
  started: (quiz: string, count: number, teams: boolean) => draft('quiz', 'Quiz started', `${quiz} started with ${count} ${teams ? 'teams' : 'contestants'}.`),
  answerRecorded: (correct: boolean, question: number, participant: string, points: number, bonus: boolean) =>
    draft(
      'quiz',
      correct ? 'Correct answer recorded' : 'Incorrect answer recorded',
      `Question ${question}: ${participant} received ${points} points${bonus ? ' on a passed question' : ''}.`,
    ),
  resultUndone: (question: number, participant: string, points: number) =>
    draft('quiz', 'Quiz result undone', `Question ${question}: removed ${points} points from ${participant}.`),
  lifelineUsed: (participant: string, lifeline: QuizLifeline) => draft('quiz', 'Quiz lifeline used', `${participant} used ${lifeline}.`),
  reset: (quiz: string) => draft('quiz', 'Quiz reset', `Scores and results for ${quiz} were reset.`),
  completed: (quiz: string, answers: number) => draft('quiz', 'Quiz completed', `${quiz} ended after ${answers} recorded answer${answers === 1 ? '' : 's'}.`),
  deckDeleted: (quiz: string) => draft('quiz', 'Question deck deleted', `All questions were removed from ${quiz}.`),
};
