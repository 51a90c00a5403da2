// How long the page waits for each native command before it gives up with a
// clear sentence, so a command that never answers cannot leave a button
// spinning. Commands that wait on a person (Save As windows) have no limit;
// those that wait on the network get the network's own limit and a margin.

/** No limit: the call waits as long as the person takes to choose a file. */
export const NO_LIMIT = null;

const QUICK_MS = 10_000;

/** Reaching the bridge itself, before any command is sent. */
export const CONNECT_LIMIT_MS = QUICK_MS;

const LIMITS: Readonly<Record<string, number | null>> = {
  // Save As windows stay open until the person chooses or cancels.
  save_quiz_report: NO_LIMIT,
  save_quiz_report_pdf: NO_LIMIT,
  save_service_report_pdf: NO_LIMIT,
  save_bundled_quiz_sample: NO_LIMIT,
  // Files written straight to Downloads: a slow or busy disk gets longer.
  save_activity_log: 30_000,
  save_service_report: 30_000,
  save_tavrelin_backup: 30_000,
  // ProPresenter requests end after 4 s on the native side.
  propresenter_request: 15_000,
  // Opening the room listener; creating an internet room may take 75 s.
  start_collaboration_room: 30_000,
  create_cloud_collaboration_room: 90_000,
  // The update feed ends after 30 s natively; a package download has only
  // the native stall limit, as a large package on a slow link takes long.
  check_for_update: 45_000,
  install_update: NO_LIMIT,
};

/** The time limit of a command in milliseconds, or null for none. */
export function callLimitMs(command: string): number | null {
  return Object.prototype.hasOwnProperty.call(LIMITS, command) ? LIMITS[command] : QUICK_MS;
}

export const CALL_TIMED_OUT = 'Tavrelin did not answer in time. Please try again.';
