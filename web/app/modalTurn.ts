// One shell-level modal at a time. A service that wants to show a modal (or
// may soon: the crash check still waiting for its answer) claims a turn with a
// rank; the claim with the lowest rank is shown, the others wait until it is
// released. Ranks: the crash report first, then the guided tour, then the
// update offer.

import { createStore } from '../stores/createStore';

export const MODAL_RANK = { crashReport: 0, tour: 10, updatePrompt: 20 } as const;

interface Claim {
  id: string;
  rank: number;
  order: number;
}

let claims: readonly Claim[] = [];
let nextOrder = 0;

/** The id of the claim whose turn it is: lowest rank, then the earliest claim. */
export function pickTurn(list: readonly Pick<Claim, 'id' | 'rank' | 'order'>[]): string | null {
  let best: Pick<Claim, 'id' | 'rank' | 'order'> | null = null;
  for (const c of list) if (!best || c.rank < best.rank || (c.rank === best.rank && c.order < best.order)) best = c;
  return best ? best.id : null;
}

export const modalTurnStore = createStore<string | null>({ load: () => null });

function publish(): void {
  modalTurnStore.set(pickTurn(claims));
}

/** Claims a turn; answers the release function (safe to call twice). */
export function claimModalTurn(id: string, rank: number): () => void {
  claims = [...claims.filter((c) => c.id !== id), { id, rank, order: nextOrder++ }];
  publish();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    claims = claims.filter((c) => c.id !== id);
    publish();
  };
}
