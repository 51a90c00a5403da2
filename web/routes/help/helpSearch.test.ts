import { describe, expect, it } from 'vitest';
import { HELP_GUIDES, HELP_QUESTIONS } from './helpContent';
import { searchHelp } from './helpSearch';

describe('help search', () => {
  it('lists every guide and question title in order', () => {
    expect(HELP_GUIDES.map((g) => `${g.area} — ${g.title}`)).toEqual([
      'Account & teams — Accept an invitation and switch workspaces',
      'Account & teams — Invite your team and manage roles',
      'Account & Settings — Review your account and report branding',
      'Quick Timer — Start a quick timer',
      'Programmes — Build and run a programme',
      'Account & Programmes — Synchronise a programme between devices',
      'Programmes — Recover an event that is running late',
      'Rooms & Outputs — Run different rooms and screens',
      'Rooms & Outputs — Show a room on a screen anywhere with an internet display link',
      'Outputs — Prepare the audience display',
      'Settings & Outputs — Connect Tavrelin to ProPresenter',
      'Settings & Outputs — Drive the timer from a button panel or show-control software',
      'Programmes — Use a pre-event countdown or welcome message',
      'Programmes — Start and stop a programme automatically',
      'Programmes — Run the live console',
      'Collaboration — Invite event leads and teams',
      'Quiz — Create and operate a quiz',
      'Templates — Use templates',
      'Programmes — Import a running order from a document',
      'Activity — Review decisions after an event',
      'Reports — Review and download event reports',
      'Settings — Back up or move Tavrelin data',
      'Settings — Check for and install an update',
    ]);
    const ids = HELP_QUESTIONS.map((q) => q.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('matches areas, steps and answers case-insensitively after trimming', () => {
    const quiz = searchHelp(HELP_GUIDES, HELP_QUESTIONS, '  QUIZ ');
    expect(quiz.guides.map((g) => g.id)).toContain('quiz');
    expect(quiz.questions.map((q) => q.id)).toContain('quiz-point');
    const area = searchHelp(HELP_GUIDES, HELP_QUESTIONS, 'account & teams');
    expect(area.guides.map((g) => g.id)).toEqual(['invitation-workspaces', 'team-access']);
  });

  it('finds the pace-recovery guide by the planner\'s name, as the console and Activity call it', () => {
    const found = searchHelp(HELP_GUIDES, HELP_QUESTIONS, 'zazuz');
    expect(found.guides.map((g) => g.id)).toContain('recover-late');
    expect(searchHelp(HELP_GUIDES, HELP_QUESTIONS, 'Zazuz Idev plan approved').guides.map((g) => g.id)).toEqual(['recover-late']);
  });

  it('finds nothing for text that appears nowhere', () => {
    expect(searchHelp(HELP_GUIDES, HELP_QUESTIONS, 'zzqx')).toEqual({ guides: [], questions: [] });
  });
});
