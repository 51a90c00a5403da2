// The editable running order shared by the Programme Builder and the
// template editor: drag and drop, keyboard moves (Alt+Up / Alt+Down on the
// handle, or the Move buttons), duplicate, delete with confirmation, title
// and notes stored at every keystroke, the duration committed on leaving the
// field or Enter and abandoned with Escape.

import { memo, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent, type KeyboardEvent } from 'react';
import { parseDurationEntry } from '../../../formats/duration';
import type { PacePolicy } from '../../../stores/programmes/itemList';
import { ConfirmInline, DurationInput, EmptyState, IconButton, Select, TextInput, cx } from '../../../ui';
import { createRowPlaces, useRowPlace, type RowPlace, type RowPlaces } from './rowPlaces';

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
  const [places] = useState(createRowPlaces);
  const itemIds = useMemo(() => items.map((item) => item.id), [items]);
  places.load(itemIds, plannedStarts);
  useLayoutEffect(() => places.publish());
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
          places={places}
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
  places: RowPlaces;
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
function useRowHandlers(item: EditableItem, places: RowPlaces, actions: ItemActions, drag: DragHandlers, setConfirming: (value: boolean) => void): RowHandlers {
  const current = useRef({ item, actions, drag });
  useLayoutEffect(() => {
    current.current = { item, actions, drag };
  });
  return useMemo<RowHandlers>(() => {
    const now = () => current.current;
    const index = () => places.place(now().item.id)?.index ?? -1;
    const isLast = (at: number) => at === places.count() - 1;
    const update = (patch: ItemPatch) => now().actions.update(now().item.id, patch);
    return {
      moveUp() {
        const at = index();
        if (at > 0) now().actions.move(at, at - 1);
      },
      moveDown() {
        const at = index();
        if (at >= 0 && !isLast(at)) now().actions.move(at, at + 1);
      },
      duplicate: () => now().actions.duplicate(now().item.id),
      askDelete: () => setConfirming(true),
      handleKey(event) {
        if (!event.altKey) return;
        const at = index();
        if (event.key === 'ArrowUp' && at > 0) {
          event.preventDefault();
          now().actions.move(at, at - 1);
        } else if (event.key === 'ArrowDown' && at >= 0 && !isLast(at)) {
          event.preventDefault();
          now().actions.move(at, at + 1);
        }
      },
      dragStart: (event) => now().drag.start(index(), event),
      dragOver: (event) => now().drag.over(index(), event),
      drop: (event) => now().drag.drop(index(), event),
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
  }, [places, setConfirming]);
}

const numberOf = (place: RowPlace | null) => (place ? place.index + 1 : 0);
const plannedStartOf = (place: RowPlace | null) => place?.plannedStart ?? null;
/** 1 when first, 2 when last, 3 when both. */
const endsOf = (place: RowPlace | null, count: number) => (place ? (place.index === 0 ? 1 : 0) + (place.index === count - 1 ? 2 : 0) : 0);

/** The Move, Duplicate and Delete buttons; drawn again only when the row reaches or leaves an end. */
const RowButtons = memo(function RowButtons({ id, places, handlers }: { id: string; places: RowPlaces; handlers: RowHandlers }) {
  const ends = useRowPlace(places, id, endsOf);
  const first = (ends & 1) !== 0;
  const last = (ends & 2) !== 0;
  return (
    <div className="flex items-center gap-0.5">
      <IconButton icon="arrow-up" label="Move up" disabled={first} onClick={handlers.moveUp} />
      <IconButton icon="arrow-down" label="Move down" disabled={last} onClick={handlers.moveDown} />
      <IconButton icon="templates" label="Duplicate" onClick={handlers.duplicate} />
      <IconButton icon="trash" label="Delete" onClick={handlers.askDelete} />
    </div>
  );
});

// A reorder changes the number (and planned start) of many rows at once, so
// only the small parts that show them are drawn again (they follow the row's
// place by id); the fields, selects and buttons stay as they are.
const ItemRow = memo(function ItemRow({ item, places, showPolicy, macroChoice, actions, dropTarget, drag }: ItemRowProps) {
  const [confirming, setConfirming] = useState(false);
  const handlers = useRowHandlers(item, places, actions, drag, setConfirming);
  // Read, not followed: when only the place changes, RowMarks renames the fields.
  const labels = fieldLabels(numberOf(places.place(item.id)));

  return (
    <li
      className={cx('rounded-lg border bg-surface p-3 shadow-card [contain-intrinsic-size:auto_112px] [content-visibility:auto]', dropTarget ? 'border-accent ring-2 ring-accent/40' : 'border-line')}
      onDragOver={handlers.dragOver}
      onDrop={handlers.drop}
      data-testid="item-row"
    >
      <div className="flex flex-wrap items-center gap-2">
        <RowMarks id={item.id} title={item.title} places={places} handlers={handlers} onDragEnd={drag.end} />
        <TitleField title={item.title} label={labels.title} onChange={handlers.title} />
        <PlannedStart id={item.id} places={places} />
        <RowFields
          id={item.id}
          places={places}
          durationSeconds={item.durationSeconds}
          pacePolicy={showPolicy ? item.pacePolicy : null}
          handlers={handlers}
          labels={labels}
        />
      </div>
      <RowNotes notes={item.notes} macroId={item.proPresenterMacroId ?? ''} macroChoice={macroChoice} handlers={handlers} labels={labels} />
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
}, sameRow);

/** A row is drawn again when what it shows changes; its position (`order`) is followed by its parts. */
function sameRow(before: ItemRowProps, after: ItemRowProps): boolean {
  const a = before.item;
  const b = after.item;
  return (
    (a === b ||
      (a.id === b.id &&
        a.title === b.title &&
        a.durationSeconds === b.durationSeconds &&
        a.notes === b.notes &&
        a.pacePolicy === b.pacePolicy &&
        a.proPresenterMacroId === b.proPresenterMacroId)) &&
    before.places === after.places &&
    before.showPolicy === after.showPolicy &&
    before.macroChoice === after.macroChoice &&
    before.actions === after.actions &&
    before.dropTarget === after.dropTarget &&
    before.drag === after.drag
  );
}

interface RowMarksProps {
  id: string;
  title: string;
  places: RowPlaces;
  handlers: RowHandlers;
  onDragEnd: () => void;
}

/**
 * The drag handle and the row's number. When only the row's place changes,
 * the row's fields are not drawn again: their names ("Title of item 3") are
 * brought up to date here instead.
 */
function RowMarks({ id, title, places, handlers, onDragEnd }: RowMarksProps) {
  const number = useRowPlace(places, id, numberOf);
  const label = title.trim() === '' ? `Item ${number}` : title;
  const numberRef = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const row = numberRef.current?.closest('li');
    if (!row) return;
    const labels = fieldLabels(number);
    for (const field of row.querySelectorAll<HTMLElement>('[data-field]')) {
      const text = labels[field.dataset.field as keyof FieldLabels];
      if (text !== undefined && field.getAttribute('aria-label') !== text) field.setAttribute('aria-label', text);
    }
  }, [number]);
  return (
    <>
      <span
        className="flex h-9 w-7 cursor-grab items-center justify-center rounded text-fg-subtle hover:bg-surface-2 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
        draggable
        tabIndex={0}
        role="button"
        aria-label={`Drag to reorder ${label}. Alt+Up or Alt+Down moves it.`}
        onDragStart={handlers.dragStart}
        onDragEnd={onDragEnd}
        onKeyDown={handlers.handleKey}
        data-testid="drag-handle"
      >
        {HANDLE_DOTS}
      </span>
      <span ref={numberRef} className="w-6 text-right text-sm font-semibold tabular-nums text-fg-muted">
        {number}
      </span>
    </>
  );
}

/** The planned start column, when the list has one. */
function PlannedStart({ id, places }: { id: string; places: RowPlaces }) {
  const start = useRowPlace(places, id, plannedStartOf);
  if (start === null) return null;
  return (
    <span className="w-20 text-sm tabular-nums text-fg-muted" title="Planned start">
      {start}
    </span>
  );
}

/** The accessible names of a row's fields. */
interface FieldLabels {
  title: string;
  duration: string;
  policy: string;
  notes: string;
  macro: string;
}

const fieldLabels = (number: number): FieldLabels => ({
  title: `Title of item ${number}`,
  duration: `Duration of item ${number}`,
  policy: `Pace policy of item ${number}`,
  notes: `Notes for item ${number}`,
  macro: `ProPresenter macro for item ${number}`,
});

const TitleField = memo(function TitleField({ title, label, onChange }: { title: string; label: string; onChange: (event: ChangeEvent<HTMLInputElement>) => void }) {
  return <TextInput className="min-w-[10rem] flex-1" aria-label={label} data-field="title" value={title} onChange={onChange} data-testid="item-title" />;
});

interface RowFieldsProps {
  id: string;
  places: RowPlaces;
  durationSeconds: number;
  /** null when the list shows no pace policy. */
  pacePolicy: PacePolicy | null;
  handlers: RowHandlers;
  labels: FieldLabels;
}

/** The duration, the pace policy and the row buttons. */
const RowFields = memo(function RowFields({ id, places, durationSeconds, pacePolicy, handlers, labels }: RowFieldsProps) {
  return (
    <>
      <DurationInput seconds={durationSeconds} aria-label={labels.duration} data-field="duration" onCommit={handlers.duration} data-testid="item-duration" />
      {pacePolicy !== null && (
        <span className="inline-block w-48 shrink-0">
          <Select aria-label={labels.policy} data-field="policy" value={pacePolicy} options={POLICY_OPTIONS} onChange={handlers.pacePolicy} />
        </span>
      )}
      <RowButtons id={id} places={places} handlers={handlers} />
    </>
  );
});

interface RowNotesProps {
  notes: string;
  macroId: string;
  macroChoice: MacroChoice | null;
  handlers: RowHandlers;
  labels: FieldLabels;
}

/** The second line: notes and, where ProPresenter is set up, the macro. */
const RowNotes = memo(function RowNotes({ notes, macroId, macroChoice, handlers, labels }: RowNotesProps) {
  const macros = macroChoice?.macros ?? [];
  const unknownMacro = macroId !== '' && !macros.some((m) => m.id === macroId);
  return (
    <div className="mt-2 flex flex-wrap items-center gap-2 pl-[4.25rem]">
      <TextInput className="min-w-[12rem] flex-1" placeholder="Notes (optional)" aria-label={labels.notes} data-field="notes" value={notes} onChange={handlers.notes} />
      {macroChoice && (
        <span className="inline-block w-56 shrink-0">
          <Select aria-label={labels.macro} data-field="macro" value={macroId} onChange={handlers.macro}>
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
  );
});
