// The programme the live console has just ended, handed to the Programmes
// page that opens next so it can say that the report was written and link
// to it. It lives only in this window's memory.

let pending: { reportId: string; programmeName: string } | null = null;

export function noteEndedProgramme(reportId: string, programmeName: string): void {
  pending = { reportId, programmeName };
}

/** The ended programme, once. */
export function takeEndedProgramme(): { reportId: string; programmeName: string } | null {
  const taken = pending;
  pending = null;
  return taken;
}

/** The Reports page's address for one report: it opens that report's details. */
export const REPORT_HASH_PREFIX = 'report-';
