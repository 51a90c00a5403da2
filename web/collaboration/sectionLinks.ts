// The collaboration screen's anchors that other screens link to, and the
// way they open one: go to the screen, then bring the section into view once
// it has drawn.

import type { useNavigate } from '@tanstack/react-router';

export const COLLABORATION_ANCHORS = {
  requestCentre: 'media-request-centre',
  teamCommunication: 'team-communication',
  links: 'quiz-coordinator-links',
} as const;

export type CollaborationAnchor = (typeof COLLABORATION_ANCHORS)[keyof typeof COLLABORATION_ANCHORS];

const SCROLL_DELAY_MS = 300;

export function openCollaborationSection(navigate: ReturnType<typeof useNavigate>, anchor: CollaborationAnchor): void {
  void navigate({ to: '/collaboration', hash: anchor });
  setTimeout(() => document.getElementById(anchor)?.scrollIntoView({ behavior: 'smooth', block: 'start' }), SCROLL_DELAY_MS);
}

export const showTeamCommunication = (navigate: ReturnType<typeof useNavigate>) => openCollaborationSection(navigate, COLLABORATION_ANCHORS.teamCommunication);
