import { afterEach, describe, expect, it } from 'vitest';
import { focusPageStart, restoreLostFocusSoon } from './focusPageStart';

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

/** Replaces the children of `parent` with the nodes of a fixed test fixture. */
function fill(parent: Element, markup: string): void {
  const parsed = new DOMParser().parseFromString(markup, 'text/html');
  parent.replaceChildren(...Array.from(parsed.body.childNodes));
}

afterEach(() => {
  document.body.replaceChildren();
});

describe('focus after the focused control goes away', () => {
  it('moves to the page heading, or the main region while the page has none', () => {
    fill(document.body, '<main><p>Loading</p></main>');
    expect(focusPageStart()?.tagName).toBe('MAIN');
    fill(document.querySelector('main')!, '<h1>Quick Timer</h1>');
    expect(focusPageStart()?.textContent).toBe('Quick Timer');
  });

  it('follows a page that renders its heading late, and leaves focus the operator placed', async () => {
    fill(document.body, '<main></main><button id="other">Other</button>');
    restoreLostFocusSoon(document, 20);
    await frame();
    expect(document.activeElement?.tagName).toBe('MAIN');
    fill(document.querySelector('main')!, '<h1>Quick Timer</h1><button id="start">Start</button>');
    await frame();
    await frame();
    expect(document.activeElement?.textContent).toBe('Quick Timer');
    (document.getElementById('start') as HTMLButtonElement).focus();
    await frame();
    await frame();
    expect(document.activeElement?.id).toBe('start');
  });
});
