// Where keyboard focus goes when the control that held it disappears (a
// closing overlay, a page change, a control replaced by another): the page's
// heading, otherwise its main region, never the document body.

const TARGETS = ['main h1', 'main'] as const;

/** Focus is on nothing in particular: the body, a removed element, or the main region we fell back to while the page loaded. */
function focusLost(doc: Document): boolean {
  const active = doc.activeElement;
  return active === null || active === doc.body || !active.isConnected || (active.tagName === 'MAIN' && doc.querySelector('main h1') !== null);
}

/** Focuses the current page's start; answers the element focused, if any. */
export function focusPageStart(doc: Document = document): HTMLElement | null {
  for (const selector of TARGETS) {
    const target = doc.querySelector<HTMLElement>(selector);
    if (!target) continue;
    // Headings and the main region are not focusable by themselves.
    if (!target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
    target.focus();
    if (doc.activeElement === target) return target;
  }
  return null;
}

/**
 * For about a second, whenever focus has fallen to the body, puts it on the
 * page start. Pages load lazily and controls are replaced after a render, so
 * one attempt is not enough; focus the operator placed is never moved.
 */
export function restoreLostFocusSoon(doc: Document = document, frames = 60): void {
  let left = frames;
  const check = () => {
    if (focusLost(doc)) focusPageStart(doc);
    if (--left > 0) requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}
