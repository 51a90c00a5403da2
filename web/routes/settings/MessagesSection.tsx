import { useState } from 'react';
import { useSettings } from '../../stores/settings';
import type { MessageSize, TickerPosition, TickerSpeed } from '../../stores/settingsModel';
import { validateMessagePreset } from '../../stores/settingsValidation';
import { Button, Divider, EmptyState, Field, IconButton, SegmentedControl, Section, TextInput } from '../../ui';

const SPEEDS: Array<{ value: TickerSpeed; label: string }> = [
  { value: 'slow', label: 'Slow' },
  { value: 'normal', label: 'Normal' },
  { value: 'fast', label: 'Fast' },
];
const SIZES: Array<{ value: MessageSize; label: string }> = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
];
const POSITIONS: Array<{ value: TickerPosition; label: string }> = [
  { value: 'top', label: 'Top' },
  { value: 'bottom', label: 'Bottom' },
];

function PresetEditor({ initial, onSave, onCancel, validate }: { initial: string; onSave: (text: string) => void; onCancel: () => void; validate: (text: string) => string | null }) {
  const [text, setText] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    const problem = validate(text);
    if (problem) setError(problem);
    else onSave(text);
  };
  return (
    <div className="flex-1 space-y-1.5">
      <div className="flex flex-wrap items-center gap-2">
        <TextInput
          autoFocus
          aria-label="Preset message"
          className="min-w-[14rem] flex-1 uppercase"
          value={text}
          invalid={!!error}
          onChange={(e) => {
            setText(e.target.value);
            setError(null);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              save();
            } else if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              onCancel();
            }
          }}
        />
        <Button size="sm" variant="primary" onClick={save}>
          Save preset
        </Button>
        <Button size="sm" variant="ghost" onClick={onCancel}>
          Cancel edit
        </Button>
      </div>
      {error && (
        <p role="alert" className="text-[13px] font-medium text-danger-text">
          {error}
        </p>
      )}
    </div>
  );
}

/** Stable row keys: the preset text, numbered when a stored list repeats one. */
function presetRowKeys(presets: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return presets.map((preset) => {
    const n = seen.get(preset) ?? 0;
    seen.set(preset, n + 1);
    return `${preset}#${n}`;
  });
}

export function MessagesSection() {
  const { settings, actions } = useSettings();
  const presets = settings.messagePresets;
  // The preset being edited, by its text: presets are unique, so the text
  // names it even when another window moves or removes presets meanwhile.
  const [editing, setEditing] = useState<string | null>(null);
  const rowKeys = presetRowKeys(presets);
  const [draft, setDraft] = useState('');
  const [addError, setAddError] = useState<string | null>(null);

  const add = () => {
    const problem = validateMessagePreset(draft, presets);
    if (problem) {
      setAddError(problem);
      return;
    }
    if (actions.addMessagePreset(draft)) {
      setDraft('');
      setAddError(null);
    }
  };

  return (
    <Section title="Messages" hint="Quick message presets shown in the live consoles.">
      {presets.length === 0 ? (
        <EmptyState>No presets. Add one below.</EmptyState>
      ) : (
        <ol className="divide-y divide-line overflow-hidden rounded-lg border border-line" aria-label="Message presets">
          {presets.map((preset, index) => (
            <li key={rowKeys[index]} className="flex min-h-[3rem] items-center gap-3 bg-surface px-3 py-2">
              <span className="w-6 shrink-0 text-right font-mono text-xs tabular-nums text-fg-subtle">{index + 1}</span>
              {editing === preset && presets.indexOf(preset) === index ? (
                <PresetEditor
                  initial={preset}
                  validate={(text) => validateMessagePreset(text, presets, index)}
                  onSave={(text) => {
                    actions.replaceMessagePreset(preset, text);
                    setEditing(null);
                  }}
                  onCancel={() => setEditing(null)}
                />
              ) : (
                <>
                  <span className="min-w-0 flex-1 truncate text-sm font-semibold uppercase tracking-wide text-fg">{preset}</span>
                  <div className="flex shrink-0 items-center gap-0.5">
                    <IconButton size="sm" icon="arrow-up" label={`Move ${preset} up`} disabled={index === 0} onClick={() => actions.moveMessagePreset(index, index - 1)} />
                    <IconButton
                      size="sm"
                      icon="arrow-down"
                      label={`Move ${preset} down`}
                      disabled={index === presets.length - 1}
                      onClick={() => actions.moveMessagePreset(index, index + 1)}
                    />
                    <Button size="sm" variant="ghost" icon="pencil" onClick={() => setEditing(preset)}>
                      Edit
                    </Button>
                    <IconButton
                      size="sm"
                      icon="trash"
                      variant="danger-ghost"
                      label={`Delete ${preset}`}
                      onClick={() => {
                        actions.removeMessagePreset(index);
                        setEditing(null);
                      }}
                    />
                  </div>
                </>
              )}
            </li>
          ))}
        </ol>
      )}

      <Field label="New preset message" error={addError}>
        <div className="flex gap-2">
          <TextInput
            className="flex-1 uppercase placeholder:normal-case"
            placeholder="e.g. Please wrap up"
            value={draft}
            onChange={(e) => {
              setDraft(e.target.value);
              setAddError(null);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                add();
              }
            }}
          />
          <Button icon="plus" onClick={add}>
            Add preset
          </Button>
        </div>
      </Field>

      <Divider />

      <div>
        <p className="text-sm font-semibold text-fg">Default ticker behaviour</p>
        <p className="mt-0.5 text-[13px] text-fg-muted">Used by outputs that have not set their own message options in Output Manager.</p>
      </div>
      <Field label="Ticker speed" inline as="group">
        <SegmentedControl value={settings.tickerSpeed} options={SPEEDS} onChange={(tickerSpeed) => actions.update({ tickerSpeed })} />
      </Field>
      <Field label="Message size" inline as="group">
        <SegmentedControl value={settings.messageSize} options={SIZES} onChange={(messageSize) => actions.update({ messageSize })} />
      </Field>
      <Field label="Ticker position" inline as="group">
        <SegmentedControl value={settings.tickerPosition} options={POSITIONS} onChange={(tickerPosition) => actions.update({ tickerPosition })} />
      </Field>
    </Section>
  );
}
