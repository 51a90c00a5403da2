// Every route of the application, in one table. To add a screen, give its
// entry a `page` loader (a module whose default export is the page
// component); each loader becomes its own bundle. A route without a page is
// not registered, so its address shows the standard "Page not found" page
// until the screen exists.
//
// Paths use the router's syntax: `$programmeId` is a parameter, read in the
// page with `useParams({ strict: false })`.

import type { ComponentType } from 'react';

/** "shell": drawn inside the sidebar frame. "display": a bare full-window page. */
export type RouteLayout = 'shell' | 'display';

export interface RouteEntry {
  path: string;
  /** The whole document title. */
  title: string;
  layout: RouteLayout;
  page?: () => Promise<{ default: ComponentType }>;
}

export const APP_NAME = 'Tavrelin';

/** "<page> — Tavrelin". */
export const pageTitle = (page: string) => `${page} — ${APP_NAME}`;

export const NOT_FOUND_TITLE = pageTitle('Page not found');
export const ERROR_TITLE = pageTitle('Something went wrong');

export const ROUTE_TABLE: readonly RouteEntry[] = [
  { path: '/', title: 'Tavrelin Live Event Timer', layout: 'shell', page: () => import('../routes/home/HomePage') },
  { path: '/quick-timer', title: pageTitle('Quick Timer Setup'), layout: 'shell', page: () => import('../routes/quick-timer/QuickTimerPage') },
  { path: '/live', title: pageTitle('Live Timer Control'), layout: 'shell', page: () => import('../routes/live/LiveTimerPage') },
  { path: '/programmes', title: pageTitle('Programmes'), layout: 'shell', page: () => import('../routes/programmes/ProgrammesPage') },
  { path: '/programmes/$programmeId', title: pageTitle('Programme Builder'), layout: 'shell', page: () => import('../routes/programmes/builder/BuilderPage') },
  { path: '/programmes/$programmeId/start', title: pageTitle('Pre-Live Check'), layout: 'shell', page: () => import('../routes/pre-live/PreLivePage') },
  { path: '/programmes/$programmeId/live', title: pageTitle('Live Programme'), layout: 'shell', page: () => import('../routes/live-programme/LiveProgrammePage') },
  { path: '/templates', title: pageTitle('Templates'), layout: 'shell', page: () => import('../routes/templates/TemplatesPage') },
  { path: '/templates/$templateId', title: pageTitle('Template Builder'), layout: 'shell', page: () => import('../routes/templates/TemplateEditorPage') },
  { path: '/rooms', title: pageTitle('Rooms'), layout: 'shell', page: () => import('../routes/rooms/RoomsPage') },
  { path: '/room-display', title: pageTitle('Room Display'), layout: 'display', page: () => import('../routes/room-display/RoomDisplayPage') },
  { path: '/display', title: pageTitle('Stage Display'), layout: 'display', page: () => import('../routes/display/DisplayPage') },
  { path: '/outputs', title: 'Outputs — Tavrelin Output Manager', layout: 'shell', page: () => import('../routes/outputs/OutputsPage') },
  { path: '/quiz', title: pageTitle('Quiz'), layout: 'shell', page: () => import('../routes/quiz/QuizPage') },
  { path: '/quiz-display', title: pageTitle('Quiz Display'), layout: 'display', page: () => import('../routes/quiz-display/QuizDisplayPage') },
  { path: '/collaboration', title: pageTitle('Collaboration'), layout: 'shell', page: () => import('../routes/collaboration/CollaborationPage') },
  { path: '/activity', title: pageTitle('Activity'), layout: 'shell', page: () => import('../routes/activity/ActivityPage') },
  { path: '/reports', title: pageTitle('Reports'), layout: 'shell', page: () => import('../routes/reports/ReportsPage') },
  { path: '/help', title: pageTitle('Help & FAQ'), layout: 'shell', page: () => import('../routes/help/HelpPage') },
  { path: '/settings', title: pageTitle('Settings'), layout: 'shell', page: () => import('../routes/settings/SettingsPage') },
];

/** Whether the screen at `path` exists in this build (its row has a page). */
export function hasScreen(path: string): boolean {
  return ROUTE_TABLE.some((route) => route.path === path && route.page !== undefined);
}
