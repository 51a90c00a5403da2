// The row that adds an item: name, duration (with minute chips), optionally
// the pace policy, notes, and "Add Item". Enter in a text field adds too.

import { useRef, useState, type KeyboardEvent } from 'react';
import { parseDurationEntry } from '../../../formats/duration';
import type { PacePolicy } from '../../../stores/programmes/itemList';
import { Button, Select, TextInput } from '../../../ui';

export const DEFAULT_ITEM_SECONDS = 300;
const CHIPS = [1, 3, 5, 10, 15, 20, 30, 45];

const ADD_POLICY_OPTIONS: readonly { value: PacePolicy; label: string }[] = [
  { value: 'protected', label: 'Protected' },
  { value: 'flexible', label: 'Flexible' },
  { value: 'optional', label: 'Optional' },
];

export interface NewItem {
  title: string;
  durationSeconds: number;
  notes: string;
  pacePolicy: PacePolicy;
}

interface AddItemRowProps {
  onAdd: (item: NewItem) => void;
  showPolicy?: boolean;
  showNotes?: boolean;
}

export function AddItemRow({ onAdd, showPolicy = false, showNotes = false }: AddItemRowProps) {
  const nameField = useRef<HTMLInputElement>(null);
  const [title, setTitle] = useState('');
  const [duration, setDuration] = useState('');
  const [notes, setNotes] = useState('');
  const [policy, setPolicy] = useState<PacePolicy>('flexible');

  const add = () => {
    if (title.trim() === '') return;
    onAdd({ title, durationSeconds: parseDurationEntry(duration) ?? DEFAULT_ITEM_SECONDS, notes: notes.trim(), pacePolicy: policy });
    setTitle('');
    setDuration('');
    setNotes('');
    nameField.current?.focus();
  };
  const onEnter = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      add();
    }
  };

  return (
    <div className="rounded-lg border border-dashed border-line-strong bg-surface-2 p-3" role="group" aria-label="Add an item">
      <div className="flex flex-wrap items-center gap-2">
        <TextInput ref={nameField} className="min-w-[12rem] flex-1" placeholder="Item name" aria-label="Item name" value={title} onChange={(e) => setTitle(e.target.value)} onKeyDown={onEnter} data-testid="add-title" />
        <span className="inline-block w-28">
          <TextInput placeholder="5 or 05:00" aria-label="Duration" inputMode="numeric" className="font-mono" value={duration} onChange={(e) => setDuration(e.target.value)} onKeyDown={onEnter} data-testid="add-duration" />
        </span>
        {showPolicy && (
          <span className="inline-block w-36 shrink-0">
            <Select aria-label="Pace policy" value={policy} options={ADD_POLICY_OPTIONS} onChange={(e) => setPolicy(e.target.value as PacePolicy)} />
          </span>
        )}
        <Button variant="primary" icon="plus" onClick={add} disabled={title.trim() === ''}>
          Add Item
        </Button>
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-1.5">
        {CHIPS.map((minutes) => (
          <button
            key={minutes}
            type="button"
            className="rounded-full border border-line-strong bg-surface px-2.5 py-0.5 text-xs font-medium text-fg-muted hover:bg-surface-3 focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
            aria-label={`${minutes} minutes`}
            onClick={() => setDuration(String(minutes))}
          >
            {minutes}m
          </button>
        ))}
        {showNotes && <TextInput className="ml-2 min-w-[12rem] flex-1" placeholder="Notes (optional)" aria-label="Notes (optional)" value={notes} onChange={(e) => setNotes(e.target.value)} onKeyDown={onEnter} />}
      </div>
    </div>
  );
}
