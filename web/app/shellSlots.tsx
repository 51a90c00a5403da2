// What the shell mounts around every operator page, besides the sidebar
// navigation. Each feature adds its component to the matching list.

import type { ComponentType } from 'react';
import { AutomaticProgrammes } from './AutomaticProgrammes';
import { SignInDialog } from './account/SignInDialog';
import { CrashDialog } from './CrashDialog';
import { DisplayMoveNotices } from './DisplayMoveNotices';
import { LiveIndicator } from './liveIndicator';
import { SessionGuard } from './SessionGuard';
import { TimerAnnouncer } from './TimerAnnouncer';
import { GuidedTour } from './tour/GuidedTour';
import { ManualCheckDialog } from './updates/ManualCheckDialog';
import { UpdatePrompt } from './updates/UpdatePrompt';
import { RoomBridgeService } from '../collaboration/RoomBridgeService';
import { ProgrammeSyncService } from './ProgrammeSyncService';
import { RoomLinkPublisherService } from '../collaboration/RoomLinkPublisherService';
import { RemoteControlService } from '../control/RemoteControlService';

/**
 * Always-running services of the main window's frame (dialogs, background
 * checks). Rendered once, outside the page, in this order.
 */
export const SHELL_SERVICES: ReadonlyArray<ComponentType> = [CrashDialog, SessionGuard, GuidedTour, SignInDialog, AutomaticProgrammes, DisplayMoveNotices, TimerAnnouncer, UpdatePrompt, ManualCheckDialog, RoomBridgeService, ProgrammeSyncService, RoomLinkPublisherService, RemoteControlService];

/**
 * Status blocks shown in the sidebar above the footer (for example the live
 * indicator). They receive whether the sidebar is collapsed.
 */
export const SIDEBAR_STATUS: ReadonlyArray<ComponentType<{ collapsed: boolean }>> = [LiveIndicator];
