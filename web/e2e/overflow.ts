// Finds what spills out of its box on an operator page: sideways page
// scrolling, text wider than its button or card, and text squeezed to a
// sliver (a few characters per line). Runs inside the page.

import type { Page } from 'playwright-core';

export async function overflowProblems(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const name = (el: Element) => {
      const text = (el.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 40);
      const id = el.getAttribute('data-testid');
      return `${el.tagName.toLowerCase()}${id ? `[${id}]` : ''} "${text}"`;
    };
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth + 1) problems.push(`the page scrolls sideways (${root.scrollWidth} > ${root.clientWidth})`);
    const main = document.querySelector('main');
    if (main && main.scrollWidth > main.clientWidth + 1) problems.push(`main scrolls sideways (${main.scrollWidth} > ${main.clientWidth})`);
    for (const el of Array.from(document.querySelectorAll('main *'))) {
      if (!(el instanceof HTMLElement) || el.closest('.sr-only')) continue;
      // A text field scrolls its own text.
      if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) continue;
      const style = getComputedStyle(el);
      if (style.display === 'none' || style.visibility === 'hidden' || style.display === 'contents') continue;
      // Deliberate clipping with an ellipsis and scroll areas are fine.
      if (style.textOverflow === 'ellipsis' || style.overflowX === 'auto' || style.overflowX === 'scroll') continue;
      if (el.clientWidth > 0 && el.scrollWidth > el.clientWidth + 1) problems.push(`${name(el)} is ${el.scrollWidth - el.clientWidth}px wider than its box`);
      const ownText = Array.from(el.childNodes)
        .filter((n) => n.nodeType === Node.TEXT_NODE)
        .map((n) => n.textContent ?? '')
        .join('')
        .trim();
      if (ownText.length >= 8) {
        const rect = el.getBoundingClientRect();
        const font = parseFloat(style.fontSize);
        if (rect.width > 0 && rect.width < font * 3 && rect.height > font * 4) problems.push(`${name(el)} is squeezed to ${Math.round(rect.width)}px wide`);
      }
    }
    return problems;
  });
}
