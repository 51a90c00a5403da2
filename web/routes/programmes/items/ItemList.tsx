// The editable running order shared by the Programme Builder and the
// template editor: drag and drop, keyboard moves (Alt+Up / Alt+Down on the
// handle, or the Move buttons), duplicate, delete with confirmation, title
// and notes stored at every keystroke, the duration committed on leaving the
// field or Enter and abandoned with Escape.

import { memo, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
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
        if (from !== null && from !== index) latest.current.move(from, index);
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
    <ol className="space-y-2" aria-label="Programme items">
      {items.map((item, index) => (
        <ItemRow
          key={item.id}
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

const ItemRow = memo(function ItemRow({ item, index, last, plannedStart, showPolicy, macroChoice, actions, dropTarget, drag }: ItemRowProps) {
  const [confirming, setConfirming] = useState(false);
  const label = item.title.trim() === '' ? `Item ${index + 1}` : item.title;

  const onHandleKey = (event: KeyboardEvent) => {
    if (!event.altKey) return;
    if (event.key === 'ArrowUp' && index > 0) {
      event.preventDefault();
      actions.move(index, index - 1);
    } else if (event.key === 'ArrowDown' && !last) {
      event.preventDefault();
      actions.move(index, index + 1);
    }
  };

  const macroId = item.proPresenterMacroId ?? '';
  const macros = macroChoice?.macros ?? [];
  const unknownMacro = macroId !== '' && !macros.some((m) => m.id === macroId);

  return (
    <li
      className={cx('rounded-lg border bg-surface p-3 shadow-card', dropTarget ? 'border-accent ring-2 ring-accent/40' : 'border-line')}
      onDragOver={(event) => drag.over(index, event)}
      onDrop={(event) => drag.drop(index, event)}
      data-testid="item-row"
    >
      <div className="flex flex-wrap items-center gap-2">
        <span
          className="flex h-9 w-7 cursor-grab items-center justify-center rounded text-fg-subtle hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
          draggable
          tabIndex={0}
          role="button"
          aria-label={`Drag to reorder ${label}. Alt+Up or Alt+Down moves it.`}
          onDragStart={(event) => drag.start(index, event)}
          onDragEnd={drag.end}
          onKeyDown={onHandleKey}
          data-testid="drag-handle"
        >
          <svg width="12" height="18" viewBox="0 0 12 18" aria-hidden="true" fill="currentColor">
            {[3, 9, 15].map((y) => [3, 9].map((x) => <circle key={`${x}-${y}`} cx={x} cy={y} r="1.5" />))}
          </svg>
        </span>
        <span className="w-6 text-right text-sm font-semibold tabular-nums text-fg-muted">{index + 1}</span>
        <TextInput
          className="min-w-[10rem] flex-1"
          aria-label={`Title of item ${index + 1}`}
          value={item.title}
          onChange={(e) => actions.update(item.id, { title: e.target.value })}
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
          onCommit={(text) => {
            const seconds = parseDurationEntry(text);
            if (seconds === null) return false;
            actions.update(item.id, { durationSeconds: seconds });
            return true;
          }}
          data-testid="item-duration"
        />
        {showPolicy && (
          <span className="inline-block w-48 shrink-0">
            <Select
              aria-label={`Pace policy of item ${index + 1}`}
              value={item.pacePolicy}
              options={POLICY_OPTIONS}
              onChange={(e) => actions.update(item.id, { pacePolicy: e.target.value as PacePolicy })}
            />
          </span>
        )}
        <div className="flex items-center gap-0.5">
          <IconButton icon="arrow-up" label="Move up" disabled={index === 0} onClick={() => actions.move(index, index - 1)} />
          <IconButton icon="arrow-down" label="Move down" disabled={last} onClick={() => actions.move(index, index + 1)} />
          <IconButton icon="templates" label="Duplicate" onClick={() => actions.duplicate(item.id)} />
          <IconButton icon="trash" label="Delete" onClick={() => setConfirming(true)} />
        </div>
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-2 pl-[4.25rem]">
        <TextInput
          className="min-w-[12rem] flex-1"
          placeholder="Notes (optional)"
          aria-label={`Notes for item ${index + 1}`}
          value={item.notes}
          onChange={(e) => actions.update(item.id, { notes: e.target.value })}
        />
        {macroChoice && (
          <span className="inline-block w-56 shrink-0">
          <Select
            aria-label={`ProPresenter macro for item ${index + 1}`}
            value={macroId}
            onChange={(e) => actions.update(item.id, { proPresenterMacroId: e.target.value })}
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
