// Settings block "Remote control": the control listener of the desktop app
// for button panels, show-control software and scripts — on or off, its
// port, whether the local network may reach it, the key controllers send,
// and where it is listening.

import { useEffect, useState } from 'react';
import { controlSettings, parsePort, SETTINGS_TEXT, type ControlSettings } from '../../control/controlSettings';
import { useStore } from '../../stores/createStore';
import { Button, ConfirmInline, Field, Notice, Section, TextInput, Toggle } from '../../ui';

const COPIED_MS = 1_800;
const SECTION_HINT = 'Let button panels, show-control software and scripts run the timer over HTTP, WebSocket or OSC.';

export function RemoteControlSection() {
  const view = useStore(controlSettings.store);
  useEffect(() => {
    void controlSettings.load();
  }, []);

  return (
    <Section title="Remote control" hint={SECTION_HINT} id="remote-control">
      {view.phase === 'unavailable' && <Notice>{SETTINGS_TEXT.unavailable}</Notice>}
      {view.phase === 'loading' && <p className="text-[13px] text-fg-muted">Reading the remote control settings…</p>}
      {view.phase === 'failed' && (
        <div className="flex flex-wrap items-center gap-3">
          <Notice tone="danger">{view.error ?? SETTINGS_TEXT.loadFailed}</Notice>
          <Button size="sm" icon="refresh" onClick={() => void controlSettings.load()}>
            Try again
          </Button>
        </div>
      )}
      {view.phase === 'ready' && view.settings && <ControlForm settings={view.settings} busy={view.busy} error={view.error} />}
    </Section>
  );
}

function ControlForm({ settings, busy, error }: { settings: ControlSettings; busy: boolean; error: string | null }) {
  const [portText, setPortText] = useState(String(settings.port));
  const [portError, setPortError] = useState('');
  useEffect(() => setPortText(String(settings.port)), [settings.port]);

  const applyPort = () => {
    const port = parsePort(portText);
    if (port === null) {
      setPortError(SETTINGS_TEXT.port);
      return;
    }
    setPortError('');
    // Disabling the field while the host answers blurs it: that is not a second entry.
    if (busy || port === settings.port) return;
    void controlSettings.save({ port }).then((saved) => {
      // A refused port goes back to the one in use; the host's sentence says why.
      if (!saved) setPortText(String(controlSettings.store.getSnapshot().settings?.port ?? settings.port));
    });
  };

  return (
    <>
      <Field label="Remote control" inline as="group" hint="Off by default. When on, Tavrelin listens for controllers that send the key below.">
        <Toggle label="Remote control" checked={settings.enabled} disabled={busy} onChange={(enabled) => void controlSettings.save({ enabled })} />
      </Field>

      <Field label="Port" hint="HTTP and WebSocket use this TCP port; OSC uses the same number over UDP." error={portError || undefined}>
        <TextInput
          inputMode="numeric"
          className="max-w-[10rem]"
          value={portText}
          disabled={busy}
          onChange={(event) => setPortText(event.target.value)}
          onBlur={applyPort}
          onKeyDown={(event) => {
            if (event.key === 'Enter') applyPort();
          }}
        />
      </Field>

      <Field label="Allow controllers on the local network" inline as="group" hint="Off: only programs on this computer can connect.">
        <Toggle
          label="Allow controllers on the local network"
          checked={settings.allowNetwork}
          disabled={busy}
          onChange={(allowNetwork) => void controlSettings.save({ allowNetwork })}
        />
      </Field>
      {settings.allowNetwork && (
        <Notice tone="warning">Any device on this network that has the key can run the timer, change the stage message and black out the screens. Use it only on a network you trust.</Notice>
      )}

      <KeyRow controlKey={settings.key} busy={busy} />

      <ListeningStatus settings={settings} />
      {error && <Notice tone="danger">{error}</Notice>}
    </>
  );
}

function KeyRow({ controlKey, busy }: { controlKey: string; busy: boolean }) {
  const [shown, setShown] = useState(false);
  const [copied, setCopied] = useState(false);
  const [copyFailed, setCopyFailed] = useState(false);
  const [confirming, setConfirming] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(controlKey);
      setCopyFailed(false);
      setCopied(true);
    } catch {
      setCopyFailed(true);
    }
  };

  if (controlKey === '') {
    return <p className="text-[13px] text-fg-muted">A key is made when remote control is first turned on.</p>;
  }
  return (
    <div className="space-y-2">
      <p className="text-sm font-medium text-fg" id="control-key-label">
        Key
      </p>
      <p className="text-[13px] text-fg-muted">Controllers send it in the x-tavrelin-key header, as a bearer token, or as the first OSC argument. Treat it like a password.</p>
      <p aria-labelledby="control-key-label" className="break-all rounded-md border border-line bg-surface-2 px-3 py-2 font-mono text-[13px] text-fg" data-testid="control-key">
        {shown ? controlKey : '•'.repeat(24)}
      </p>
      {confirming ? (
        <ConfirmInline
          message="Make a new key? Controllers using the current key stop working at once."
          confirmLabel="Generate new key"
          onCancel={() => setConfirming(false)}
          onConfirm={() => {
            setConfirming(false);
            void controlSettings.regenerateKey();
          }}
        />
      ) : (
        <div className="flex flex-wrap gap-2">
          <Button size="sm" aria-pressed={shown} onClick={() => setShown((value) => !value)}>
            {shown ? 'Hide' : 'Show'}
          </Button>
          <Button size="sm" icon={copied ? 'check' : undefined} onClick={() => void copy()}>
            {copied ? 'Copied' : 'Copy'}
          </Button>
          <Button size="sm" variant="danger-ghost" disabled={busy} onClick={() => setConfirming(true)}>
            Generate new key
          </Button>
        </div>
      )}
      {copyFailed && <Notice tone="danger">Tavrelin could not copy the key. Show it and copy it by hand.</Notice>}
    </div>
  );
}

function ListeningStatus({ settings }: { settings: ControlSettings }) {
  if (!settings.enabled) return <p className="text-[13px] text-fg-muted">Remote control is off.</p>;
  if (!settings.listening) {
    return <Notice tone="danger">{settings.error ?? 'Tavrelin is not listening for controllers.'}</Notice>;
  }
  const [first] = settings.addresses;
  return (
    <div className="space-y-1" data-testid="control-addresses">
      <p className="text-sm font-medium text-fg">Listening on</p>
      <ul className="space-y-0.5">
        {settings.addresses.map((address) => (
          <li key={address} className="break-all font-mono text-[13px] text-fg">
            {address}
          </li>
        ))}
      </ul>
      {first && (
        <p className="text-[13px] text-fg-muted">
          Routes, messages and OSC addresses are listed on{' '}
          <a className="text-accent-text underline" href={`${first}/`} target="_blank" rel="noreferrer noopener">
            the documentation page
          </a>
          .
        </p>
      )}
    </div>
  );
}
