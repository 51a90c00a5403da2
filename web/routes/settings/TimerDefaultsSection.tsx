import { useEffect, useState, type KeyboardEvent } from 'react';
import { formatDurationClock, parseDurationEntry } from '../../formats/duration';
import { QUICK_TIMER_MAX_SECONDS } from '../../formats/quickTimerEntry';
import { useSettings } from '../../stores/settings';
import { DEFAULT_COLOURS, type WarningColours, type WarningMode } from '../../stores/settingsModel';
import { validateWarningTimes, WARNING_TIMES_UNREADABLE } from '../../stores/settingsValidation';
import { Button, Divider, DurationInput, Field, SegmentedControl, Section, TextInput } from '../../ui';
import { ColourInput } from './ColourInput';

const MODES: Array<{ value: WarningMode; label: string }> = [
  { value: 'automatic', label: 'Automatic — Recommended' },
  { value: 'custom', label: 'Custom' },
];

const COLOUR_PICKERS: Array<{ key: keyof WarningColours; label: string }> = [
  { key: 'green', label: 'Normal / Green' },
  { key: 'amber', label: 'Warning / Amber' },
  { key: 'red', label: 'Overtime / Red' },
];

const ON_OFF: Array<{ value: 'on' | 'off'; label: string }> = [
  { value: 'on', label: 'On' },
  { value: 'off', label: 'Off' },
];

/** The shortest default quick timer that is stored: one minute. */
export const MIN_DEFAULT_QUICK_TIMER = 60;

export const DEFAULT_QUICK_TIMER_TOO_LONG = `The default quick timer can be at most ${formatDurationClock(QUICK_TIMER_MAX_SECONDS)} (24 hours).`;

/**
 * The stored default for a typed quick-timer duration; null to keep the old
 * one quietly (unreadable, or not above zero); or the sentence to show for a
 * duration beyond the 24 hours a timer can run.
 */
export function readDefaultQuickTimer(text: string): number | null | { error: string } {
  const seconds = parseDurationEntry(text);
  if (seconds === null || seconds <= 0) return null;
  if (seconds > QUICK_TIMER_MAX_SECONDS) return { error: DEFAULT_QUICK_TIMER_TOO_LONG };
  return Math.max(MIN_DEFAULT_QUICK_TIMER, seconds);
}

/** Reads both warning fields: the thresholds to store, or the sentence to show. */
export function readWarningTimes(amberText: string, blinkText: string): { amberAt: number; blinkAt: number } | { error: string } {
  const amberAt = parseDurationEntry(amberText);
  const blinkAt = parseDurationEntry(blinkText);
  if (amberAt === null || blinkAt === null) return { error: WARNING_TIMES_UNREADABLE };
  const problem = validateWarningTimes(amberAt, blinkAt);
  return problem ? { error: problem } : { amberAt, blinkAt };
}

function CustomWarnings({ amberAt, blinkAt, onSave }: { amberAt: number; blinkAt: number; onSave: (a: number, b: number) => void }) {
  const [amberText, setAmberText] = useState(formatDurationClock(amberAt));
  const [blinkText, setBlinkText] = useState(formatDurationClock(blinkAt));
  const [error, setError] = useState<string | null>(null);

  useEffect(() => setAmberText(formatDurationClock(amberAt)), [amberAt]);
  useEffect(() => setBlinkText(formatDurationClock(blinkAt)), [blinkAt]);

  const read = () => {
    const result = readWarningTimes(amberText, blinkText);
    if ('error' in result) {
      setError(result.error);
      return;
    }
    setError(null);
    if (result.amberAt !== amberAt || result.blinkAt !== blinkAt) onSave(result.amberAt, result.blinkAt);
    else {
      setAmberText(formatDurationClock(amberAt));
      setBlinkText(formatDurationClock(blinkAt));
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      read();
    }
  };

  return (
    <div className="rounded-lg border border-line bg-surface-2/60 p-4">
      <p className="mb-3 text-sm font-medium text-fg">Custom warning defaults</p>
      <div className="grid gap-4 sm:grid-cols-3">
        <Field label="Amber starts at">
          <TextInput
            className="font-mono tabular-nums"
            value={amberText}
            invalid={!!error}
            onChange={(e) => setAmberText(e.target.value)}
            onBlur={read}
            onKeyDown={onKeyDown}
          />
        </Field>
        <Field label="Blinking amber starts at">
          <TextInput
            className="font-mono tabular-nums"
            value={blinkText}
            invalid={!!error}
            onChange={(e) => setBlinkText(e.target.value)}
            onBlur={read}
            onKeyDown={onKeyDown}
          />
        </Field>
        <div className="space-y-1.5">
          <span className="block text-sm font-medium text-fg">Overtime</span>
          <span className="flex h-9 items-center gap-2 text-sm text-fg-muted">
            <span aria-hidden="true" className="h-2.5 w-2.5 animate-pulse rounded-full bg-danger" />
            Red + Blink
          </span>
        </div>
      </div>
      {error && (
        <p role="alert" className="mt-3 text-[13px] font-medium text-danger-text">
          {error}
        </p>
      )}
    </div>
  );
}

export function TimerDefaultsSection() {
  const { settings, actions } = useSettings();
  const [quickTimerError, setQuickTimerError] = useState<string | null>(null);
  return (
    <Section title="Timer defaults" hint="Applies to new timers and outputs. Timers already running are never changed.">
      <Field label="Default quick timer" inline error={quickTimerError}>
        <DurationInput
          seconds={settings.defaultQuickTimerSeconds}
          invalid={quickTimerError !== null}
          onCommit={(text) => {
            const seconds = readDefaultQuickTimer(text);
            setQuickTimerError(typeof seconds === 'object' && seconds !== null ? seconds.error : null);
            if (typeof seconds !== 'number' || seconds === settings.defaultQuickTimerSeconds) return false;
            actions.update({ defaultQuickTimerSeconds: seconds });
            return true;
          }}
        />
      </Field>

      <Divider />

      <Field label="Warning mode" hint="Tavrelin automatically adjusts warnings based on the timer duration." inline as="group">
        <SegmentedControl value={settings.warningMode} options={MODES} onChange={(warningMode) => actions.update({ warningMode })} />
      </Field>
      {settings.warningMode === 'custom' && (
        <CustomWarnings
          amberAt={settings.customAmberAt}
          blinkAt={settings.customBlinkAt}
          onSave={(customAmberAt, customBlinkAt) => actions.update({ customAmberAt, customBlinkAt })}
        />
      )}

      <Divider />

      <Field label="Warning colours" hint="Defaults only — an output that sets its own colours keeps them." as="group">
        <div className="flex flex-wrap items-end gap-x-8 gap-y-4">
          {COLOUR_PICKERS.map(({ key, label }) => (
            <div key={key} className="space-y-1.5">
              <span className="block text-[13px] font-medium text-fg-muted">{label}</span>
              <ColourInput
                label={label}
                value={settings.colours[key]}
                fallback={DEFAULT_COLOURS[key]}
                onCommit={(colour) => actions.update({ colours: { ...settings.colours, [key]: colour } })}
              />
            </div>
          ))}
          <Button size="sm" variant="ghost" icon="refresh" onClick={actions.restoreDefaultColours}>
            Restore default colours
          </Button>
        </div>
      </Field>

      <Divider />

      <Field label="Warning pulse" hint="Pulses the timer digits only — never the whole screen." inline as="group">
        <SegmentedControl
          value={settings.warningPulse ? 'on' : 'off'}
          options={ON_OFF}
          onChange={(value) => actions.update({ warningPulse: value === 'on' })}
        />
      </Field>
    </Section>
  );
}
