import { describe, expect, it } from 'vitest';
import { wrapTabFocus } from './wrapTabFocus';

function panelWithButtons(count: number) {
  const panel = document.createElement('div');
  panel.tabIndex = -1;
  const buttons = Array.from({ length: count }, (_, i) => {
    const button = document.createElement('button');
    button.textContent = `b${i}`;
    panel.append(button);
    return button;
  });
  document.body.replaceChildren(panel);
  return { panel, buttons };
}

describe('wrapTabFocus', () => {
  it.each([
    // focused, shift, expected focus afterwards, default prevented
    ['last', false, 'first', true],
    ['first', true, 'last', true],
    ['panel', true, 'last', true],
    ['middle', false, 'middle', false],
    ['first', false, 'first', false],
  ] as const)('from %s (shift %s) focus goes to %s', (from, shiftKey, to, prevented) => {
    const { panel, buttons } = panelWithButtons(3);
    const named = { first: buttons[0], middle: buttons[1], last: buttons[2], panel };
    named[from].focus();
    let defaultPrevented = false;
    wrapTabFocus({ key: 'Tab', shiftKey, preventDefault: () => (defaultPrevented = true) }, buttons, panel);
    expect(document.activeElement).toBe(named[to]);
    expect(defaultPrevented).toBe(prevented);
  });

  it('ignores other keys and empty panels', () => {
    const { buttons } = panelWithButtons(2);
    buttons[1].focus();
    let prevented = false;
    const preventDefault = () => (prevented = true);
    wrapTabFocus({ key: 'Enter', shiftKey: false, preventDefault }, buttons);
    wrapTabFocus({ key: 'Tab', shiftKey: false, preventDefault }, []);
    expect(document.activeElement).toBe(buttons[1]);
    expect(prevented).toBe(false);
  });
});
