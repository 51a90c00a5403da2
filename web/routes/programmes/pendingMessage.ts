// A message handed from the screen that created a programme to the Builder
// that opens next (the import review). It lives only in this window's memory.

let pending: { programmeId: string; text: string } | null = null;

export function showPendingMessage(programmeId: string, text: string): void {
  pending = { programmeId, text };
}

/** The message for this programme, once. */
export function takePendingMessage(programmeId: string): string | null {
  if (!pending || pending.programmeId !== programmeId) return null;
  const { text } = pending;
  pending = null;
  return text;
}
