import { describe, expect, it } from 'vitest';
import { claimModalTurn, MODAL_RANK, modalTurnStore, pickTurn } from './modalTurn';

describe('one modal at a time', () => {
  it('the crash report goes before the tour, whoever claimed first; the tour follows once it is released', () => {
    const tour = claimModalTurn('tour', MODAL_RANK.tour);
    expect(modalTurnStore.getSnapshot()).toBe('tour');
    const crash = claimModalTurn('crash', MODAL_RANK.crashReport);
    expect(modalTurnStore.getSnapshot()).toBe('crash');
    crash();
    crash();
    expect(modalTurnStore.getSnapshot()).toBe('tour');
    tour();
    expect(modalTurnStore.getSnapshot()).toBeNull();
  });

  it('equal ranks go in the order claimed', () => {
    expect(pickTurn([{ id: 'b', rank: 1, order: 2 }, { id: 'a', rank: 1, order: 1 }, { id: 'c', rank: 5, order: 0 }])).toBe('a');
    expect(pickTurn([])).toBeNull();
  });
});
