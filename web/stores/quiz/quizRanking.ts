// Standings: highest score first, ties by name in the user's locale order,
// with competition ranks (300, 300, 200 rank 1, 1, 3).

export interface Scored {
  name: string;
  score: number;
}

export type Ranked<P extends Scored> = P & { rank: number; tied: boolean; leader: boolean };

export function rankParticipants<P extends Scored>(participants: readonly P[], locale?: string): Ranked<P>[] {
  const sorted = [...participants].sort((a, b) => b.score - a.score || a.name.localeCompare(b.name, locale));
  return sorted.map((p) => {
    const rank = 1 + sorted.findIndex((other) => other.score === p.score);
    const tied = sorted.some((other) => other !== p && other.score === p.score);
    return { ...p, rank, tied, leader: rank === 1 };
  });
}

/** The names sharing first place when more than one does, else an empty list. */
export function jointLeaders<P extends Scored>(ranked: readonly Ranked<P>[]): string[] {
  const leaders = ranked.filter((p) => p.leader);
  return leaders.length > 1 ? leaders.map((p) => p.name) : [];
}
