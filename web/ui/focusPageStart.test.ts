import { afterEach, describe, expect, it } from 'vitest';
import { focusPageStart, restoreLostFocusSoon } from './focusPageStart';

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

afterEach(() => {
  document.body.innerHTML = '';
});

describe('focus after the focused control goes away', () => {
  it('moves to the page heading, or the main region while the page has none', () => {
    document.body.innerHTML = '<main><p>Loading</p></main>';
    expect(focusPageStart()?.tagName).toBe('MAIN');
    document.querySelector('main')!.innerHTML = '<h1>Quick Timer</h1>';
    expect(focusPageStart()?.textContent).toBe('Quick Timer');
  });

  it('follows a page that renders its heading late, and leaves focus the operator placed', async () => {
    document.body.innerHTML = '<main></main><button id="other">Other</button>';
    restoreLostFocusSoon(document, 20);
    await frame();
    expect(document.activeElement?.tagName).toBe('MAIN');
    document.querySelector('main')!.innerHTML = '<h1>Quick Timer</h1><button id="start">Start</button>';
    await frame();
    await frame();
    expect(document.activeElement?.textContent).toBe('Quick Timer');
    (document.getElementById('start') as HTMLButtonElement).focus();
    await frame();
    await frame();
    expect(document.activeElement?.id).toBe('start');
  });
});
