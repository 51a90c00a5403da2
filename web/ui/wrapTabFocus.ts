// Keeps keyboard focus inside a dialog-like panel: Tab from the last control
// goes to the first, Shift+Tab from the first (or from the panel itself)
// goes to the last.

interface TabKey {
  key: string;
  shiftKey: boolean;
  preventDefault(): void;
}

export function wrapTabFocus(event: TabKey, items: readonly HTMLElement[], panel: HTMLElement | null = null): void {
  if (event.key !== 'Tab' || items.length === 0) return;
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  if (event.shiftKey && (active === first || (panel !== null && active === panel))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}
