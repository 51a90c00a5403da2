import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateOffer } from '../../stores/updates/updateRules';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const blocks = { promptBlocked: false };
const listeners = new Set<() => void>();
const offer: UpdateOffer = { version: '2.0.0', currentVersion: '1.0.0', date: null, body: 'Notes <b>as text</b>', rawJson: '{}' };
const checkForUpdate = vi.fn(() => Promise.resolve<UpdateOffer | null>(offer));

vi.mock('../../platform/native', () => ({ isInsideHost: () => true }));
vi.mock('../../stores/updates/updater', () => ({ checkForUpdate: () => checkForUpdate(), installUpdate: vi.fn() }));
vi.mock('./useTimingBlocks', async () => {
  const { useSyncExternalStore } = await import('react');
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  };
  return {
    useTimingBlocks: () => {
      const blocked = useSyncExternalStore(subscribe, () => blocks.promptBlocked);
      return { promptBlocked: blocked, installBlocked: blocked };
    },
  };
});

const { UpdatePrompt, PROMPT_CHECK_DELAY_MS } = await import('./UpdatePrompt');
const { claimModalTurn, MODAL_RANK } = await import('../modalTurn');

let root: Root;
let host: HTMLDivElement;

beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  blocks.promptBlocked = false;
  checkForUpdate.mockClear();
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
});

const dialogTitle = () => document.querySelector('[role="alertdialog"] h2')?.textContent ?? null;

async function mountAndWait() {
  act(() => root.render(<UpdatePrompt />));
  expect(checkForUpdate).not.toHaveBeenCalled();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(PROMPT_CHECK_DELAY_MS);
  });
  expect(checkForUpdate).toHaveBeenCalledTimes(1);
}

const setBlocked = (value: boolean) =>
  act(() => {
    blocks.promptBlocked = value;
    for (const listener of listeners) listener();
  });

describe('automatic update prompt', () => {
  it('checks once after the delay and offers the update, notes shown as text', async () => {
    await mountAndWait();
    expect(dialogTitle()).toBe('Tavrelin 2.0.0 is available');
    expect(document.body.textContent).toContain('Notes <b>as text</b>');
  });

  it('waits while timing is under way and appears as soon as it stops', async () => {
    setBlocked(true);
    await mountAndWait();
    expect(dialogTitle()).toBeNull();
    setBlocked(false);
    expect(dialogTitle()).toBe('Tavrelin 2.0.0 is available');
  });

  it('waits behind the guided tour', async () => {
    const release = claimModalTurn('tour', MODAL_RANK.tour);
    await mountAndWait();
    expect(dialogTitle()).toBeNull();
    act(() => release());
    expect(dialogTitle()).toBe('Tavrelin 2.0.0 is available');
  });

  it('"Later" hides it for this frame', async () => {
    await mountAndWait();
    const later = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Later');
    act(() => later?.click());
    expect(dialogTitle()).toBeNull();
    setBlocked(true);
    setBlocked(false);
    expect(dialogTitle()).toBeNull();
  });
});
