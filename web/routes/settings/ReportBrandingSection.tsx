import { useRef, useState } from 'react';
import { settingsPatchFits, useSettings } from '../../stores/settings';
import { STORAGE_FULL_MESSAGE, STORAGE_LIMIT_TEXT } from '../../stores/storage';
import { DEFAULT_REPORT_ACCENT } from '../../stores/settingsModel';
import { Button, Field, Icon, Notice, Section } from '../../ui';
import { ColourInput } from './ColourInput';
import { LOGO_TYPES, resizeLogo } from './logo';

export function reportPreviewLine(organisationName: string, hasLogo: boolean): string {
  return `Report preview: ${organisationName || 'Tavrelin'} ${hasLogo ? 'with your logo' : 'without a logo'}.`;
}

export function ReportBrandingSection() {
  const { settings, actions } = useSettings();
  const fileInput = useRef<HTMLInputElement>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const logo = settings.organisationLogoDataUrl;
  const organisation = settings.organisationName;

  const onFile = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    setError(null);
    const result = await resizeLogo(file);
    setBusy(false);
    if (!result.ok) setError(result.error);
    else if (!settingsPatchFits({ organisationLogoDataUrl: result.dataUrl })) setError(STORAGE_FULL_MESSAGE);
    else actions.update({ organisationLogoDataUrl: result.dataUrl });
  };

  return (
    <Section
      title="Report branding"
      hint={`Logo and colour used on ${organisation || 'your organisation'} reports. These visual assets stay on this device.`}
    >
      <Field label="Organisation logo" hint={`Optional PNG, JPEG or WebP. Tavrelin resizes it locally before storing it, within its ${STORAGE_LIMIT_TEXT} of storage on this device.`} error={error} as="group">
        <div className="flex flex-wrap items-center gap-4">
          {logo ? (
            <div className="flex h-16 w-40 items-center justify-center overflow-hidden rounded-lg border border-line bg-white">
              <img src={logo} alt="Organisation logo" className="max-h-14 max-w-[9.5rem] object-contain" />
            </div>
          ) : (
            <div className="flex h-16 w-40 items-center justify-center gap-1.5 rounded-lg border border-dashed border-line-strong bg-surface-2 text-xs text-fg-subtle">
              <Icon name="image" size={16} />
              No logo
            </div>
          )}
          <div className="flex gap-2">
            <Button icon="upload" disabled={busy} onClick={() => fileInput.current?.click()}>
              {logo ? 'Replace logo' : 'Upload logo'}
            </Button>
            {logo && (
              <Button
                variant="danger-ghost"
                onClick={() => {
                  setError(null);
                  actions.update({ organisationLogoDataUrl: null });
                }}
              >
                Remove
              </Button>
            )}
          </div>
          <input
            ref={fileInput}
            type="file"
            accept={LOGO_TYPES.join(',')}
            className="sr-only"
            tabIndex={-1}
            aria-hidden="true"
            data-testid="logo-file"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = '';
              void onFile(file);
            }}
          />
        </div>
      </Field>

      <Field label="Report colour" hint="Applied to report headings and highlights." as="group">
        <ColourInput
          label="Primary report colour"
          value={settings.reportAccentColor}
          fallback={DEFAULT_REPORT_ACCENT}
          onCommit={(colour) => actions.update({ reportAccentColor: colour })}
        />
      </Field>

      <div className="flex items-center gap-3 rounded-lg border border-line bg-surface-2 px-4 py-3">
        <span aria-hidden="true" className="h-8 w-1.5 rounded-full" style={{ backgroundColor: settings.reportAccentColor }} />
        <p className="text-sm text-fg">{reportPreviewLine(organisation, !!logo)}</p>
      </div>
      {busy && <Notice>Resizing logo…</Notice>}
    </Section>
  );
}
