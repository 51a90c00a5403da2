// Settings block "ProPresenter": the optional link to ProPresenter on the
// local network, its connection test and the macros fired when a programme
// launches and ends.

import { useState } from 'react';
import { listMacros, triggerMacro } from '../../propresenter/client';
import { connectedText, failureText, macroOptions } from '../../propresenter/macroOptions';
import type { ProPresenterMacro } from '../../propresenter/macros';
import { portFromEntry } from '../../propresenter/portEntry';
import { useSettings } from '../../stores/settings';
import { Button, Field, Notice, Section, SegmentedControl, Select, TextInput } from '../../ui';

const SWITCH = [
  { value: 'off', label: 'Off' },
  { value: 'on', label: 'On' },
] as const;


export function ProPresenterSection() {
  const { settings, actions } = useSettings();
  const [macros, setMacros] = useState<readonly ProPresenterMacro[]>([]);
  const [connected, setConnected] = useState(false);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState('');
  const [error, setError] = useState('');
  const [testLine, setTestLine] = useState<{ ok: boolean; text: string } | null>(null);
  const [portText, setPortText] = useState(String(settings.proPresenterPort));
  const [portError, setPortError] = useState('');

  const forget = () => {
    setMacros([]);
    setConnected(false);
    setStatus('');
    setError('');
    setTestLine(null);
  };

  const testConnection = async () => {
    setStatus('');
    setError('');
    setTestLine(null);
    setBusy(true);
    try {
      const list = await listMacros();
      setMacros(list);
      setConnected(true);
      setStatus(connectedText(list.length));
    } catch (failure) {
      setMacros([]);
      setConnected(false);
      setError(failureText(failure, 'Tavrelin could not reach ProPresenter on this network.'));
    } finally {
      setBusy(false);
    }
  };

  const testLaunchMacro = async () => {
    try {
      await triggerMacro(settings.proPresenterLaunchMacroId);
      setTestLine({ ok: true, text: 'Test macro triggered.' });
    } catch (failure) {
      setTestLine({ ok: false, text: failureText(failure, 'The macro could not be triggered.') });
    }
  };

  const enabled = settings.proPresenterEnabled;
  return (
    <Section title="ProPresenter" hint="Optional local integration. Tavrelin timing continues if ProPresenter is closed or disconnected.">
      <Field label="Integration" inline as="group">
        <SegmentedControl
          value={enabled ? 'on' : 'off'}
          options={SWITCH}
          onChange={(value) => {
            forget();
            actions.update({ proPresenterEnabled: value === 'on' });
          }}
        />
      </Field>
      {enabled && (
        <div className="space-y-4">
          <div className="grid gap-4 sm:grid-cols-[1fr_9rem]">
            <Field label="ProPresenter computer">
              <TextInput
                value={settings.proPresenterHost}
                placeholder="127.0.0.1 or local IP"
                onChange={(event) => {
                  forget();
                  actions.update({ proPresenterHost: event.target.value });
                }}
              />
            </Field>
            <Field label="API port" error={portError || undefined}>
              <TextInput
                type="number"
                min={1}
                max={65535}
                value={portText}
                onChange={(event) => {
                  forget();
                  setPortText(event.target.value);
                  const entry = portFromEntry(event.target.value);
                  setPortError('error' in entry ? entry.error : '');
                  if ('port' in entry) actions.update({ proPresenterPort: entry.port });
                }}
              />
            </Field>
          </div>
          <div className="flex items-center gap-3">
            <Button onClick={() => void testConnection()} disabled={busy}>
              {busy ? 'Connecting…' : 'Test connection'}
            </Button>
          </div>
          <p className="text-[13px] text-fg-muted">
            In ProPresenter, enable the API in Settings → Network and enter the displayed port here. Use 127.0.0.1 when both applications run on the same computer.
          </p>
          {status && <Notice tone="success">{status}</Notice>}
          {error && <Notice tone="danger">{error}</Notice>}
          <div className="grid gap-4 sm:grid-cols-2">
            <Field label="When programme launches">
              <Select
                disabled={!connected}
                value={settings.proPresenterLaunchMacroId}
                options={macroOptions(macros, settings.proPresenterLaunchMacroId, 'Saved macro — reconnect to verify')}
                onChange={(event) => actions.update({ proPresenterLaunchMacroId: event.target.value })}
              />
            </Field>
            <Field label="When programme ends">
              <Select
                disabled={!connected}
                value={settings.proPresenterEndMacroId}
                options={macroOptions(macros, settings.proPresenterEndMacroId, 'Saved macro — reconnect to verify')}
                onChange={(event) => actions.update({ proPresenterEndMacroId: event.target.value })}
              />
            </Field>
          </div>
          {!connected && <p className="text-[13px] text-fg-muted">Connect to ProPresenter before choosing macros.</p>}
          {connected && macros.length > 0 && (
            <div className="flex flex-wrap items-center gap-3">
              <Button size="sm" disabled={settings.proPresenterLaunchMacroId === ''} onClick={() => void testLaunchMacro()}>
                Test launch macro
              </Button>
              {testLine && <Notice tone={testLine.ok ? 'success' : 'danger'}>{testLine.text}</Notice>}
            </div>
          )}
        </div>
      )}
    </Section>
  );
}
