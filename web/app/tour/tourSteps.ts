// The guided tour: one step per main area, each pointing at the sidebar link
// that carries its anchor (data-tour="<anchor>").

export interface TourStep {
  /** The element with data-tour equal to this is outlined; none: the card is centred. */
  anchor: string | null;
  title: string;
  text: string;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    anchor: null,
    title: 'Welcome to Tavrelin',
    text: 'This short walkthrough introduces every main area. You can skip it now and restart it at any time from Settings.',
  },
  { anchor: 'home', title: 'Home', text: 'Your starting point for a quick timer, a new programme, saved templates and scheduled programmes.' },
  { anchor: 'quick-timer', title: 'Quick Timer', text: 'Start a simple countdown immediately when you do not need a full event programme.' },
  { anchor: 'rooms', title: 'Rooms', text: 'Run independent timers in different rooms and decide which display shows each room.' },
  { anchor: 'quiz', title: 'Quiz', text: 'Import questions, run individual or team games, award and correct points, and show the leaderboard.' },
  { anchor: 'programmes', title: 'Programmes', text: 'Build the event order, set a duration for every item and operate the complete programme live.' },
  { anchor: 'templates', title: 'Templates', text: 'Save programmes you use repeatedly so the next event can be prepared much faster.' },
  {
    anchor: 'collaboration',
    title: 'Collaboration',
    text: 'Share a secure link or QR code. Event leads and teams can message or request changes; the operator remains in control.',
  },
  { anchor: 'outputs', title: 'Outputs', text: 'Choose what each audience or stage screen displays, including its theme and branding.' },
  {
    anchor: 'activity',
    title: 'Activity',
    text: 'Review important timer, programme, quiz and approval decisions, then export the activity record to CSV.',
  },
  {
    anchor: 'reports',
    title: 'Reports',
    text: 'Compare planned and actual event timing, review trends and download branded PDF or CSV reports for stakeholders.',
  },
  { anchor: 'help', title: 'Help & FAQ', text: 'Open the complete in-app guide whenever you need instructions or troubleshooting.' },
  { anchor: 'settings', title: 'Settings', text: 'Change appearance and defaults, back up your work, and restart this tour whenever you like.' },
];

export const TOUR_FIRST_STEP_NOTE = 'You can enable this tour again in Settings → Guidance.';
