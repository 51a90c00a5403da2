// Edits one output: name, preset, timer type and place, appearance and
// background media, branding, warning colours and message options. Every
// control writes at once; the preview shows the result live.

import { useEffect, useState, type ChangeEvent, type ReactNode } from 'react';
import { useDisplaySettings } from '../../canvases/appDisplaySettings';
import { OutputCanvas } from '../../canvases/OutputCanvas';
import { useOutputView } from '../../canvases/useOutputs';
import {
  APPEARANCES,
  BRAND_LABEL_MAX,
  DEFAULT_BRAND_LABEL,
  defaultSettings,
  effectiveSettings,
  FONTS,
  FONT_WEIGHTS,
  OUTPUT_NAME_MAX,
  PRESETS,
  TEXT_SIZES,
  themePatch,
  TICKER_POSITIONS,
  TICKER_SPEEDS,
  TIMER_POSITIONS,
  TIMER_SIZES,
  type OutputSettings,
  type TimerPosition,
  type WarningColours,
} from '../../stores/outputsModel';
import { physicalOutputService as service } from '../../stores/outputsService';
import { Button, cx, Dialog, Field, Label, SegmentedControl, Select, TextInput, Toggle } from '../../ui';
import { LOGO_ACCEPT, MEDIA_ACCEPT, MEDIA_STORAGE_NOTE, readLogo, readMedia } from './outputFiles';
import { ColourPicker } from './ColourPicker';

export function OutputSettingsDialog({ outputId, open, onClose }: { outputId: string; open: boolean; onClose: () => void }) {
  if (!open) return null;
  return <SettingsDialogBody outputId={outputId} onClose={onClose} />;
}

function SettingsDialogBody({ outputId, onClose }: { outputId: string; onClose: () => void }) {
  const { output } = useOutputView(outputId);
  const app = useDisplaySettings();
  const settings = effectiveSettings(output, app);
  const update = (patch: Partial<OutputSettings>) => service.updateOutputConfig(output, patch);
  return (
    <Dialog
      open
      size="lg"
      title={`${output.name} — Output Settings`}
      onDismiss={onClose}
      footer={
        <>
          <Button variant="ghost" onClick={() => update(defaultSettings())}>
            Reset to defaults
          </Button>
          <Button variant="primary" onClick={onClose}>
            Done
          </Button>
        </>
      }
    >
      <div className="-mx-6 max-h-[68vh] space-y-6 overflow-y-auto px-6 pb-2">
        <NameField key={output.id} name={output.name} onRename={(name) => service.renameOutput(output, name)} />

        <Group title="Display preset">
          <div className="grid gap-2 sm:grid-cols-2">
            {PRESETS.map((preset) => (
              <PresetButton key={preset.key} selected={output.preset === preset.key} label={preset.label} description={preset.description} onClick={() => service.applyPreset(output, preset.key)} />
            ))}
            {output.preset === 'custom' && <PresetButton selected label="Custom" description="Settings edited by hand." onClick={() => undefined} />}
          </div>
        </Group>

        <Group title="Timer">
          <div className="grid gap-4 sm:grid-cols-2">
            <Field label="Font">
              <Select value={settings.font} onChange={(e) => update({ font: e.target.value as OutputSettings['font'] })} options={FONTS} />
            </Field>
            <Field label="Font weight">
              <Select value={settings.fontWeight} onChange={(e) => update({ fontWeight: Number(e.target.value) as OutputSettings['fontWeight'] })} options={FONT_WEIGHTS} />
            </Field>
          </div>
          <Field label="Timer size" as="group">
            <SegmentedControl value={settings.timerSize} options={TIMER_SIZES} onChange={(timerSize) => update({ timerSize })} />
          </Field>
          <ScaleSlider value={settings.timerScale} onChange={(timerScale) => update({ timerScale })} />
          <PositionGrid value={settings.timerPosition} onChange={(timerPosition) => update({ timerPosition })} />
        </Group>

        <Group title="Preview">
          <div className="aspect-video w-full overflow-hidden rounded-lg border border-line bg-black">
            <OutputCanvas outputId={output.id} />
          </div>
        </Group>

        <Group title="Display appearance">
          <Field label="Theme" as="group">
            <SegmentedControl value={settings.appearance} options={APPEARANCES} onChange={(appearance) => update(themePatch(appearance))} />
          </Field>
          <div className="flex flex-wrap gap-6">
            <ColourPicker label="Background" value={settings.background} onChange={(background) => update({ appearance: 'custom', background })} />
            <ColourPicker label="Text" value={settings.foreground} onChange={(foreground) => update({ appearance: 'custom', foreground })} />
          </div>
          <Field label="Transparent overlay" hint="Removes the canvas background for capture and future NDI alpha output." inline>
            <Toggle checked={settings.transparentBackground} onChange={(transparentBackground) => update({ transparentBackground })} />
          </Field>
          <p className="text-[13px] text-fg-muted">Appearance applies only to this screen, so stage and audience displays can differ.</p>
          <BackgroundMedia settings={settings} update={update} />
        </Group>

        <Group title="Branding and audience context">
          <LogoField settings={settings} update={update} />
          <Field label="Programme information" hint="Show the current item and what is next when a programme is live." inline>
            <Toggle checked={settings.showProgrammeInfo} onChange={(showProgrammeInfo) => update({ showProgrammeInfo })} />
          </Field>
          <Field label="Current date and time" hint="Show the device clock opposite the custom-message position." inline>
            <Toggle checked={settings.showCurrentTime} onChange={(showCurrentTime) => update({ showCurrentTime })} />
          </Field>
          {settings.showCurrentTime && (
            <div className="space-y-3 rounded-lg border border-line bg-surface-2 p-4">
              <Field label="Clock size" as="group">
                <SegmentedControl value={settings.currentTimeSize} options={TEXT_SIZES} onChange={(currentTimeSize) => update({ currentTimeSize })} />
              </Field>
              <ColourPicker label="Clock colour" value={settings.currentTimeColour} onChange={(currentTimeColour) => update({ currentTimeColour })} />
              <p className="text-[13px] text-fg-muted">Bottom message places the clock above the countdown; top message places it below.</p>
            </div>
          )}
          <Field label="Brand or event name" inline>
            <Toggle checked={settings.showBrandLabel} onChange={(showBrandLabel) => update({ showBrandLabel })} />
          </Field>
          {settings.showBrandLabel && (
            <Field label="Brand or event name text">
              <TextInput
                value={settings.brandLabel}
                maxLength={BRAND_LABEL_MAX}
                placeholder={DEFAULT_BRAND_LABEL}
                onChange={(e) => update({ brandLabel: e.target.value.slice(0, BRAND_LABEL_MAX) })}
              />
            </Field>
          )}
          <p className="text-[13px] text-fg-muted">This label is stored on this device and rendered as plain text only.</p>
        </Group>

        <Group title="Warning colours">
          <div className="flex flex-wrap gap-6">
            {(['green', 'amber', 'red'] as const).map((key) => (
              <ColourPicker
                key={key}
                label={key === 'green' ? 'Green' : key === 'amber' ? 'Amber' : 'Red'}
                value={settings.colours[key]}
                onChange={(value) => update({ colours: { ...settings.colours, [key]: value } as WarningColours })}
              />
            ))}
          </div>
        </Group>

        <Group title="Message">
          <Field label="Ticker position" as="group">
            <SegmentedControl value={settings.tickerPosition} options={TICKER_POSITIONS} onChange={(tickerPosition) => update({ tickerPosition })} />
          </Field>
          <Field label="Ticker speed" as="group">
            <SegmentedControl value={settings.tickerSpeed} options={TICKER_SPEEDS} onChange={(tickerSpeed) => update({ tickerSpeed })} />
          </Field>
          <Field label="Message size" as="group">
            <SegmentedControl value={settings.messageSize} options={TEXT_SIZES} onChange={(messageSize) => update({ messageSize })} />
          </Field>
        </Group>
      </div>
    </Dialog>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="space-y-4">
      <h3 className="text-sm font-semibold text-fg">{title}</h3>
      {children}
    </section>
  );
}

function NameField({ name, onRename }: { name: string; onRename: (name: string) => void }) {
  const [text, setText] = useState(name);
  useEffect(() => setText(name), [name]);
  return (
    <Field label="Output name">
      <TextInput
        value={text}
        maxLength={OUTPUT_NAME_MAX}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => {
          if (text.trim() && text.trim() !== name) onRename(text);
          else setText(name);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') (e.target as HTMLInputElement).blur();
        }}
      />
    </Field>
  );
}

function PresetButton({ selected, label, description, onClick }: { selected: boolean; label: string; description: string; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      className={cx(
        'rounded-lg border px-3 py-2.5 text-left transition-colors focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus',
        selected ? 'border-accent bg-accent-soft' : 'border-line bg-surface hover:bg-surface-2',
      )}
    >
      <span className={cx('block text-sm font-semibold', selected ? 'text-accent-text' : 'text-fg')}>{label}</span>
      <span className="block text-[13px] text-fg-muted">{description}</span>
    </button>
  );
}

function ScaleSlider({ value, onChange }: { value: number; onChange: (value: number) => void }) {
  const percent = Math.round(value * 100);
  return (
    <Field label="Fine size adjustment">
      <div className="flex items-center gap-3">
        <input
          type="range"
          min={60}
          max={160}
          step={5}
          value={percent}
          aria-valuetext={`${percent}%`}
          onChange={(e) => onChange(Number(e.target.value) / 100)}
          className="h-2 w-full cursor-pointer accent-[rgb(var(--accent))]"
        />
        <span className="w-12 text-right text-sm tabular-nums text-fg-muted">{percent}%</span>
      </div>
    </Field>
  );
}

function PositionGrid({ value, onChange }: { value: TimerPosition; onChange: (value: TimerPosition) => void }) {
  return (
    <div>
      <Label id="timer-position-label">Timer position</Label>
      <div role="radiogroup" aria-labelledby="timer-position-label" className="mt-1.5 grid w-36 grid-cols-3 gap-1 rounded-lg border border-line bg-surface-2 p-1">
        {TIMER_POSITIONS.map((position) => {
          const selected = position === value;
          return (
            <button
              key={position}
              type="button"
              role="radio"
              aria-checked={selected}
              aria-label={position}
              title={position}
              onClick={() => onChange(position)}
              className={cx(
                'flex h-9 items-center justify-center rounded-md transition-colors focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus',
                selected ? 'bg-accent text-accent-fg' : 'bg-surface hover:bg-surface-3',
              )}
            >
              {position === 'centre' && <span aria-hidden="true" className={cx('h-1.5 w-1.5 rounded-full', selected ? 'bg-accent-fg' : 'bg-fg-subtle')} />}
            </button>
          );
        })}
      </div>
      <p className="mt-1.5 text-[13px] text-fg-muted" data-testid="timer-position-key">
        {value}
      </p>
    </div>
  );
}

function FilePicker({ label, accept, onFile }: { label: string; accept: string; onFile: (file: File) => void }) {
  const onChange = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (file) onFile(file);
  };
  return (
    <label className="inline-flex h-8 cursor-pointer items-center rounded-md border border-line-strong bg-surface px-3 text-[13px] font-medium text-fg shadow-card hover:bg-surface-2 focus-within:outline focus-within:outline-2 focus-within:outline-offset-2 focus-within:outline-focus">
      {label}
      <input type="file" accept={accept} onChange={onChange} className="sr-only" />
    </label>
  );
}

function FileMessage({ text }: { text: string | null }) {
  return text ? (
    <p role="alert" className="text-[13px] font-medium text-danger-text">
      {text}
    </p>
  ) : null;
}

type Update = (patch: Partial<OutputSettings>) => string | null;

function BackgroundMedia({ settings, update }: { settings: OutputSettings; update: Update }) {
  const [problem, setProblem] = useState<string | null>(null);
  const onFile = async (file: File) => {
    setProblem(null);
    const result = await readMedia(file);
    if ('problem' in result) setProblem(result.problem);
    else setProblem(update({ backgroundMediaDataUrl: result.dataUrl, backgroundMediaType: result.type }));
  };
  const hasMedia = settings.backgroundMediaDataUrl !== null;
  return (
    <div className="space-y-2">
      <p className="text-sm font-medium text-fg">Background media</p>
      <p className="text-[13px] text-fg-muted">Add a local image or short muted looping video. It remains on this device.</p>
      <p className="text-[13px] text-fg-muted">{MEDIA_STORAGE_NOTE}</p>
      <div className="flex flex-wrap items-center gap-2">
        <FilePicker label={hasMedia ? 'Replace background' : 'Choose background'} accept={MEDIA_ACCEPT} onFile={onFile} />
        {hasMedia && (
          <Button size="sm" variant="danger-ghost" onClick={() => update({ backgroundMediaDataUrl: null, backgroundMediaType: null })}>
            Remove
          </Button>
        )}
      </div>
      <FileMessage text={problem} />
    </div>
  );
}

function LogoField({ settings, update }: { settings: OutputSettings; update: Update }) {
  const [problem, setProblem] = useState<string | null>(null);
  const onFile = async (file: File) => {
    setProblem(null);
    const result = await readLogo(file);
    if ('problem' in result) setProblem(result.problem);
    else setProblem(update({ brandLogoDataUrl: result.dataUrl }));
  };
  const logo = settings.brandLogoDataUrl;
  return (
    <div className="space-y-2">
      <p className="text-sm font-medium text-fg">Organisation logo</p>
      <p className="text-[13px] text-fg-muted">Optional PNG, JPEG or WebP. Maximum 1.5 MB; stored only on this device.</p>
      <div className="flex flex-wrap items-center gap-3">
        <FilePicker label={logo ? 'Replace logo' : 'Upload logo'} accept={LOGO_ACCEPT} onFile={onFile} />
        {logo && (
          <>
            <img src={logo} alt="Organisation logo preview" className="h-10 max-w-[8rem] rounded border border-line bg-surface-2 object-contain p-1" />
            <Button size="sm" variant="danger-ghost" onClick={() => update({ brandLogoDataUrl: null })}>
              Remove
            </Button>
          </>
        )}
      </div>
      <FileMessage text={problem} />
    </div>
  );
}
