import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { moveInList } from '../../../stores/programmes/itemList';
import { ItemList, type EditableItem, type ItemActions } from './ItemList';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = document.createElement('div');
document.body.append(host);
const root = createRoot(host);
afterEach(() => act(() => root.render(null)));

const item = (id: string, title: string, minutes: number): EditableItem => ({ id, order: 0, title, durationSeconds: minutes * 60, notes: '', pacePolicy: 'flexible' });

/** A list whose actions really change what is drawn, as the Builder's store does. */
function renderList(start: EditableItem[], plannedStarts: (items: EditableItem[]) => string[] | null = () => null) {
  let items = start.map((it, order) => ({ ...it, order }));
  const draw = () => act(() => root.render(<ItemList items={items} actions={actions} plannedStarts={plannedStarts(items)} showPolicy />));
  const actions: ItemActions = {
    update: () => {},
    move: (from, to) => {
      items = moveInList(items, from, to) ?? items;
      draw();
    },
    duplicate: () => {},
    remove: () => {},
  };
  draw();
  return actions;
}

const rows = () =>
  [...host.querySelectorAll('[data-testid="item-row"]')].map((row) => ({
    number: row.querySelector('.tabular-nums')?.textContent,
    title: (row.querySelector('[data-testid="item-title"]') as HTMLInputElement).value,
    names: [...row.querySelectorAll('[aria-label]')].map((el) => el.getAttribute('aria-label')).filter((name) => /item \d/.test(name ?? '')),
    start: row.querySelector('[title="Planned start"]')?.textContent ?? null,
    up: (row.querySelector('[aria-label="Move up"]') as HTMLButtonElement).disabled,
    down: (row.querySelector('[aria-label="Move down"]') as HTMLButtonElement).disabled,
  }));

describe('ItemList after reorders', () => {
  it('numbers, names every field, and enables the move buttons by the new places', () => {
    const actions = renderList([item('a', 'Welcome', 5), item('b', '', 10), item('c', 'Sermon', 30)]);
    act(() => actions.move(2, 0));
    expect(rows()).toEqual([
      { number: '1', title: 'Sermon', names: ['Title of item 1', 'Duration of item 1', 'Pace policy of item 1', 'Notes for item 1'], start: null, up: true, down: false },
      { number: '2', title: 'Welcome', names: ['Title of item 2', 'Duration of item 2', 'Pace policy of item 2', 'Notes for item 2'], start: null, up: false, down: false },
      { number: '3', title: '', names: ['Title of item 3', 'Duration of item 3', 'Pace policy of item 3', 'Notes for item 3'], start: null, up: false, down: true },
    ]);
    expect(host.querySelectorAll('[data-testid="drag-handle"]')[2].getAttribute('aria-label')).toBe('Drag to reorder Item 3. Alt+Up or Alt+Down moves it.');
  });

  it('moves by keyboard from the row’s current place, and planned starts follow', () => {
    const starts = (items: EditableItem[]) => {
      let minutes = 9 * 60;
      return items.map((it) => {
        const text = `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
        minutes += it.durationSeconds / 60;
        return text;
      });
    };
    renderList([item('a', 'Welcome', 5), item('b', 'Worship', 20), item('c', 'Sermon', 30)], starts);
    const handle = () => host.querySelectorAll<HTMLElement>('[data-testid="drag-handle"]')[0];
    // Welcome goes down twice: the second press must use its new place, not its first one.
    act(() => void handle().dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', altKey: true, bubbles: true })));
    const moved = host.querySelectorAll<HTMLElement>('[data-testid="drag-handle"]')[1];
    act(() => void moved.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', altKey: true, bubbles: true })));
    expect(rows().map((r) => [r.number, r.title, r.start, r.names[0]])).toEqual([
      ['1', 'Worship', '09:00', 'Title of item 1'],
      ['2', 'Sermon', '09:20', 'Title of item 2'],
      ['3', 'Welcome', '09:50', 'Title of item 3'],
    ]);
  });
});
