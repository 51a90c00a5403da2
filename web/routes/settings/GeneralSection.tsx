import { formatDurationClock, parseDurationEntry } from '../../formats/duration';
import { useSettings } from '../../stores/settings';
import type { TimeFormat } from '../../stores/settingsModel';
import { setTheme, useTheme, type ThemeChoice } from '../../stores/theme';
import { Field, SegmentedControl, Section } from '../../ui';

const APPEARANCE: Array<{ value: ThemeChoice; label: string }> = [
  { value: 'system', label: 'Follow computer' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

const TIME_FORMATS: Array<{ value: TimeFormat; label: string }> = [
  { value: '24h', label: '24-hour' },
  { value: '12h', label: '12-hour' },
];

/** 14:30 written the way the chosen clock shows it. */
const sampleClockTime = (format: TimeFormat) => (format === '24h' ? '14:30' : '2:30 PM');

export function GeneralSection() {
  const { settings, actions } = useSettings();
  const theme = useTheme();
  return (
    <Section title="General">
      <Field label="System timezone" hint="Detected automatically from this computer and used for reports and scheduled activity." inline as="group">
        <span className="rounded-md bg-surface-2 px-3 py-1.5 font-mono text-[13px] text-fg">{settings.systemTimeZone}</span>
      </Field>
      <Field label="Appearance" hint="Changes the Tavrelin controls only. Stage displays remain dark for maximum contrast." inline as="group">
        <SegmentedControl value={theme} options={APPEARANCE} onChange={setTheme} />
      </Field>
      <Field
        label="Time format"
        hint={`Clock times such as programme start and planned finish show as ${sampleClockTime(settings.timeFormat === '24h' ? '24h' : '12h')}. Countdown timers are unaffected.`}
        inline
        as="group"
      >
        <SegmentedControl value={settings.timeFormat} options={TIME_FORMATS} onChange={(timeFormat) => actions.update({ timeFormat })} />
      </Field>
      <Field label="Duration entry" hint="Fast entry stays in minutes — typing 20 means 20 minutes. Use mm:ss for finer control." inline as="group">
        <span className="inline-flex items-center gap-2 rounded-md bg-surface-2 px-3 py-1.5 text-[13px] text-fg">
          <kbd className="font-mono">20</kbd>
          <span aria-hidden="true" className="text-fg-subtle">→</span>
          <span className="sr-only">means</span>
          <span className="font-mono">{formatDurationClock(parseDurationEntry('20') ?? 0)}</span>
        </span>
      </Field>
    </Section>
  );
}
