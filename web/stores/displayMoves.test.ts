import { afterEach, describe, expect, it } from 'vitest';
import { DISPLAY_MOVED_EVENT, displayMovesStore, dismissDisplayMove, displayName, readDisplayMove } from './displayMoves';
import { defaultOutputsState } from './outputsModel';

describe('what the host says about a moved display', () => {
  it.each([
    [{ label: 'tavrelin-output-stage-display', reason: 'monitor-lost' }, { label: 'tavrelin-output-stage-display', reason: 'monitor-lost' }],
    [{ label: 'tavrelin-output-quiz', reason: 'monitor-back', extra: 1 }, { label: 'tavrelin-output-quiz', reason: 'monitor-back' }],
    [{ label: 'x', reason: 'exploded' }, null],
    [{ label: '', reason: 'monitor-lost' }, null],
    [{ label: 'x'.repeat(201), reason: 'monitor-lost' }, null],
    [{ reason: 'monitor-lost' }, null],
    ['monitor-lost', null],
    [null, null],
  ])('%j reads as %j', (detail, expected) => {
    expect(readDisplayMove(detail)).toEqual(expected);
  });

  it('names the display by its output, the quiz display by its role, anything else plainly', () => {
    const outputs = defaultOutputsState().outputs;
    expect(displayName('tavrelin-output-stage-display', outputs)).toBe('Stage Display');
    expect(displayName('tavrelin-output-quiz', outputs)).toBe('Quiz Display');
    expect(displayName('tavrelin-output-unknown', outputs)).toBe('A display');
  });
});

describe('display move notices', () => {
  afterEach(() => displayMovesStore.set([]));
  const send = (detail: unknown) => window.dispatchEvent(new CustomEvent(DISPLAY_MOVED_EVENT, { detail }));

  it('keeps one notice per display, the newest word replacing the older, until dismissed', () => {
    displayMovesStore.getSnapshot();
    send({ label: 'tavrelin-output-stage-display', reason: 'monitor-lost' });
    send({ label: 'tavrelin-output-quiz', reason: 'monitor-lost' });
    send({ label: 'tavrelin-output-stage-display', reason: 'monitor-back' });
    send({ label: 'tavrelin-output-quiz', reason: 'junk' });
    const notices = displayMovesStore.getSnapshot();
    expect(notices.map((n) => n.text)).toEqual([
      'The monitor showing “Quiz Display” was disconnected. The display moved to this screen in a window and keeps showing. Plug the monitor back in to return it.',
      '“Stage Display” is back on its monitor.',
    ]);
    dismissDisplayMove(notices[0].id);
    expect(displayMovesStore.getSnapshot().map((n) => n.label)).toEqual(['tavrelin-output-stage-display']);
  });
});
