// The diagnostic report the host keeps when the previous run ended badly.

export interface CrashReport {
  id: string;
  occurredAtMs: number;
  appVersion: string;
  operatingSystem: string;
  summary: string;
  technicalDetail: string;
}

/** The host's answer as a report, or null when it is not a complete one. */
export function asCrashReport(value: unknown): CrashReport | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  const texts = ['id', 'appVersion', 'operatingSystem', 'summary', 'technicalDetail'] as const;
  if (!texts.every((key) => typeof r[key] === 'string')) return null;
  if (typeof r.occurredAtMs !== 'number' || !Number.isFinite(r.occurredAtMs)) return null;
  return {
    id: r.id as string,
    occurredAtMs: r.occurredAtMs,
    appVersion: r.appVersion as string,
    operatingSystem: r.operatingSystem as string,
    summary: r.summary as string,
    technicalDetail: r.technicalDetail as string,
  };
}

/** The moment of the crash as a local date and time in the computer's own format. */
export function formatCrashTime(occurredAtMs: number): string {
  try {
    return new Date(occurredAtMs).toLocaleString();
  } catch {
    return String(occurredAtMs);
  }
}
