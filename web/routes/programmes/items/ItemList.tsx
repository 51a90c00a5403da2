// The editable running order shared by the Programme Builder and the
// template editor: drag and drop, keyboard moves (Alt+Up / Alt+Down on the
// handle, or the Move buttons), duplicate, delete with confirmation, title
// and notes stored at every keystroke, the duration committed on leaving the
// field or Enter and abandoned with Escape.

import { memo, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent, type KeyboardEvent } from 'react';
import { parseDurationEntry } from '../../../formats/duration';
import type { PacePolicy } from '../../../stores/programmes/itemList';
import { ConfirmInline, DurationInput, EmptyState, IconButton, Select, TextInput, cx } from '../../../ui';

export interface EditableItem {
  id: string;
  order: number;
  title: string;
  durationSeconds: number;
  notes: string;
  pacePolicy: PacePolicy;
  proPresenterMacroId?: string;
}

export interface ItemPatch {
  title?: string;
  durationSeconds?: number;
  notes?: string;
  pacePolicy?: PacePolicy;
  proPresenterMacroId?: string;
}

export interface ItemActions {
  update(itemId: string, patch: ItemPatch): void;
  move(from: number, to: number): void;
  duplicate(itemId: string): void;
  remove(itemId: string): void;
}

export interface MacroChoice {
  /** The macros ProPresenter reports; null while they are not known. */
  macros: readonly { id: string; name: string }[] | null;
}

export const POLICY_OPTIONS: readonly { value: PacePolicy; label: string }[] = [
  { value: 'protected', label: 'Fixed / protected' },
  { value: 'flexible', label: 'Flexible' },
  { value: 'optional', label: 'Optional / may skip' },
];

interface ItemListProps {
  items: readonly EditableItem[];
  actions: ItemActions;
  /** Planned start per item (HH:MM shown by the caller's clock rule), or null to leave the column out. */
  plannedStarts?: readonly string[] | null;
  showPolicy?: boolean;
  macroChoice?: MacroChoice | null;
}

export const EMPTY_ITEMS_TEXT = 'No items yet. Add your first item below — type a name and a duration, then press Enter.';

export function ItemList({ items, actions, plannedStarts = null, showPolicy = false, macroChoice = null }: ItemListProps) {
  const dragFrom = useRef<number | null>(null);
  const [dropAt, setDropAt] = useState<number | null>(null);
  const latest = useRef(actions);
  latest.current = actions;
  const itemsNow = useRef(items);
  itemsNow.current = items;
  // A dropped row is drawn afresh at its new place: moved up past many rows
  // with its old key, React would move every row in between instead.
  const drops = useRef(new Map<string, number>());
  const rowKey = (id: string) => {
    const dropped = drops.current.get(id);
    return dropped === undefined ? id : `${id}:${dropped}`;
  };

  // One set of handlers for every row, so a drag re-renders only the rows it touches.
  const drag = useMemo<DragHandlers>(
    () => ({
      start(index, event) {
        dragFrom.current = index;
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData('text/plain', String(index));
      },
      over(index, event) {
        if (dragFrom.current === null) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'move';
        setDropAt(index);
      },
      drop(index, event) {
        event.preventDefault();
        const from = dragFrom.current;
        dragFrom.current = null;
        setDropAt(null);
        if (from === null || from === index) return;
        const moved = itemsNow.current[from];
        if (moved) drops.current.set(moved.id, (drops.current.get(moved.id) ?? 0) + 1);
        latest.current.move(from, index);
      },
      end() {
        dragFrom.current = null;
        setDropAt(null);
      },
    }),
    [],
  );

  if (items.length === 0) return <EmptyState icon="programmes">{EMPTY_ITEMS_TEXT}</EmptyState>;

  return (
    <ol className="flex flex-col gap-2" aria-label="Programme items">
      {items.map((item, index) => (
        <ItemRow
          key={rowKey(item.id)}
          item={item}
          index={index}
          last={index === items.length - 1}
          plannedStart={plannedStarts ? plannedStarts[index] ?? '' : null}
          showPolicy={showPolicy}
          macroChoice={macroChoice}
          actions={actions}
          dropTarget={dropAt === index}
          drag={drag}
        />
      ))}
    </ol>
  );
}

interface DragHandlers {
  start(index: number, event: DragEvent): void;
  over(index: number, event: DragEvent): void;
  drop(index: number, event: DragEvent): void;
  end(): void;
}

interface ItemRowProps {
  item: EditableItem;
  index: number;
  last: boolean;
  plannedStart: string | null;
  showPolicy: boolean;
  macroChoice: MacroChoice | null;
  actions: ItemActions;
  dropTarget: boolean;
  drag: DragHandlers;
}

const HANDLE_DOTS = (
  <svg width="12" height="18" viewBox="0 0 12 18" aria-hidden="true" fill="currentColor">
    {[3, 9, 15].map((y) => [3, 9].map((x) => <circle key={`${x}-${y}`} cx={x} cy={y} r="1.5" />))}
  </svg>
);

interface RowHandlers {
  moveUp(): void;
  moveDown(): void;
  duplicate(): void;
  askDelete(): void;
  handleKey(event: KeyboardEvent): void;
  dragStart(event: DragEvent): void;
  dragOver(event: DragEvent): void;
  drop(event: DragEvent): void;
  title(event: ChangeEvent<HTMLInputElement>): void;
  notes(event: ChangeEvent<HTMLInputElement>): void;
  duration(text: string): boolean;
  pacePolicy(event: ChangeEvent<HTMLSelectElement>): void;
  macro(event: ChangeEvent<HTMLSelectElement>): void;
}

/**
 * A row's handlers, made once: they read the row's current place and item
 * when called, so a row that only changed place does not hand new functions
 * to its controls.
 */
function useRowHandlers(item: EditableItem, index: number, last: boolean, actions: ItemActions, drag: DragHandlers, setConfirming: (value: boolean) => void): RowHandlers {
  const place = useRef({ item, index, last, actions, drag });
  useLayoutEffect(() => {
    place.current = { item, index, last, actions, drag };
  });
  return useMemo<RowHandlers>(() => {
    const now = () => place.current;
    const update = (patch: ItemPatch) => now().actions.update(now().item.id, patch);
    return {
      moveUp() {
        const { index, actions } = now();
        if (index > 0) actions.move(index, index - 1);
      },
      moveDown() {
        const { index, last, actions } = now();
        if (!last) actions.move(index, index + 1);
      },
      duplicate: () => now().actions.duplicate(now().item.id),
      askDelete: () => setConfirming(true),
      handleKey(event) {
        if (!event.altKey) return;
        const { index, last, actions } = now();
        if (event.key === 'ArrowUp' && index > 0) {
          event.preventDefault();
          actions.move(index, index - 1);
        } else if (event.key === 'ArrowDown' && !last) {
          event.preventDefault();
          actions.move(index, index + 1);
        }
      },
      dragStart: (event) => now().drag.start(now().index, event),
      dragOver: (event) => now().drag.over(now().index, event),
      drop: (event) => now().drag.drop(now().index, event),
      title: (event) => update({ title: event.target.value }),
      notes: (event) => update({ notes: event.target.value }),
      duration(text) {
        const seconds = parseDurationEntry(text);
        if (seconds === null) return false;
        update({ durationSeconds: seconds });
        return true;
      },
      pacePolicy: (event) => update({ pacePolicy: event.target.value as PacePolicy }),
      macro: (event) => update({ proPresenterMacroId: event.target.value }),
    };
  }, [setConfirming]);
}

/** The Move, Duplicate and Delete buttons; drawn again only when the row reaches or leaves an end. */
const RowButtons = memo(function RowButtons({ first, last, handlers }: { first: boolean; last: boolean; handlers: RowHandlers }) {
  return (
    <div className="flex items-center gap-0.5">
      <IconButton icon="arrow-up" label="Move up" disabled={first} onClick={handlers.moveUp} />
      <IconButton icon="arrow-down" label="Move down" disabled={last} onClick={handlers.moveDown} />
      <IconButton icon="templates" label="Duplicate" onClick={handlers.duplicate} />
      <IconButton icon="trash" label="Delete" onClick={handlers.askDelete} />
    </div>
  );
});

const ItemRow = memo(function ItemRow({ item, index, last, plannedStart, showPolicy, macroChoice, actions, dropTarget, drag }: ItemRowProps) {
  const [confirming, setConfirming] = useState(false);
  const handlers = useRowHandlers(item, index, last, actions, drag, setConfirming);
  const label = item.title.trim() === '' ? `Item ${index + 1}` : item.title;

  const macroId = item.proPresenterMacroId ?? '';
  const macros = macroChoice?.macros ?? [];
  const unknownMacro = macroId !== '' && !macros.some((m) => m.id === macroId);

  return (
    <li
      className={cx('rounded-lg border bg-surface p-3 shadow-card [contain-intrinsic-size:auto_112px] [content-visibility:auto]', dropTarget ? 'border-accent ring-2 ring-accent/40' : 'border-line')}
      onDragOver={handlers.dragOver}
      onDrop={handlers.drop}
      data-testid="item-row"
    >
      <div className="flex flex-wrap items-center gap-2">
        <span
          className="flex h-9 w-7 cursor-grab items-center justify-center rounded text-fg-subtle hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
          draggable
          tabIndex={0}
          role="button"
          aria-label={`Drag to reorder ${label}. Alt+Up or Alt+Down moves it.`}
          onDragStart={handlers.dragStart}
          onDragEnd={drag.end}
          onKeyDown={handlers.handleKey}
          data-testid="drag-handle"
        >
          {HANDLE_DOTS}
        </span>
        <span className="w-6 text-right text-sm font-semibold tabular-nums text-fg-muted">{index + 1}</span>
        <TextInput
          className="min-w-[10rem] flex-1"
          aria-label={`Title of item ${index + 1}`}
          value={item.title}
          onChange={handlers.title}
          data-testid="item-title"
        />
        {plannedStart !== null && (
          <span className="w-20 text-sm tabular-nums text-fg-muted" title="Planned start">
            {plannedStart}
          </span>
        )}
        <DurationInput
          seconds={item.durationSeconds}
          aria-label={`Duration of item ${index + 1}`}
          onCommit={handlers.duration}
          data-testid="item-duration"
        />
        {showPolicy && (
          <span className="inline-block w-48 shrink-0">
            <Select
              aria-label={`Pace policy of item ${index + 1}`}
              value={item.pacePolicy}
              options={POLICY_OPTIONS}
              onChange={handlers.pacePolicy}
            />
          </span>
        )}
        <RowButtons first={index === 0} last={last} handlers={handlers} />
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-2 pl-[4.25rem]">
        <TextInput
          className="min-w-[12rem] flex-1"
          placeholder="Notes (optional)"
          aria-label={`Notes for item ${index + 1}`}
          value={item.notes}
          onChange={handlers.notes}
        />
        {macroChoice && (
          <span className="inline-block w-56 shrink-0">
          <Select
            aria-label={`ProPresenter macro for item ${index + 1}`}
            value={macroId}
            onChange={handlers.macro}
          >
            <option value="">No macro</option>
            {macros.map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
            {unknownMacro && <option value={macroId}>Saved macro — unavailable</option>}
          </Select>
          </span>
        )}
      </div>
      {confirming && (
        <div className="mt-2">
          <ConfirmInline
            message={`Delete "${item.title.trim() === '' ? 'this item' : item.title}"?`}
            confirmLabel="Delete"
            onConfirm={() => {
              setConfirming(false);
              actions.remove(item.id);
            }}
            onCancel={() => setConfirming(false)}
          />
        </div>
      )}
    </li>
  );
});
