// /outputs: the output manager. One card per output with its display, status,
// switches, window controls, content source, theme and a live preview.

import { Link } from '@tanstack/react-router';
import { useEffect, useRef, useState } from 'react';
import { OutputCanvas } from '../../canvases/OutputCanvas';
import { useOutputsState, useRoomsNow } from '../../canvases/useOutputs';
import type { Monitor } from '../../stores/monitors';
import { assignSource, clearAssignmentRepairNotice, removeOutput } from '../../stores/outputs';
import { APPEARANCES, OUTPUT_NAME_MAX, outputStatus, STAGE_DISPLAY_ID, themePatch, type Appearance, type OutputRecord, type OutputStatus } from '../../stores/outputsModel';
import { physicalOutputService as service } from '../../stores/outputsService';
import { closeQuizDisplay, QUIZ_DISPLAY_LABEL } from '../../stores/quizDisplayWindow';
import { isRoomActive, roomState, type TimerRoom } from '../../stores/roomsModel';
import { useTimer } from '../../stores/useTimer';
import { Button, buttonClasses, Card, cx, Field, Icon, Notice, Page, PageHeader, Select, TextInput, Toggle } from '../../ui';
import { AddOutputDialog, ChangeDisplayDialog, PreviewDialog } from './OutputDialogs';
import { assignedMonitorText, repairNoticeText, STATUS_LABELS } from './outputManagerText';
import { OutputSettingsDialog } from './OutputSettingsDialog';
import { useDisplayWindowOpen } from './useDisplayWindowOpen';
import { useMonitorScan } from './useMonitorScan';

type OpenDialog = { kind: 'preview' | 'change' | 'settings'; outputId: string } | { kind: 'add' } | null;

export default function OutputsPage() {
  const state = useOutputsState();
  const scan = useMonitorScan();
  const timer = useTimer();
  const { rooms, now } = useRoomsNow(anyRoomSource(state.outputs));
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const mainRunning = timer.phase === 'running' || timer.phase === 'overtime';
  const dialogOutput = dialog && dialog.kind !== 'add' ? state.outputs.find((o) => o.id === dialog.outputId) : undefined;

  const sourceRunning = (output: OutputRecord) => {
    if (output.source.kind === 'main') return mainRunning;
    const roomId = output.source.roomId;
    const room = rooms.rooms.find((r) => r.id === roomId);
    return room ? isRoomActive(roomState(room.timer, now)) : false;
  };

  return (
    <Page width="wide">
      <PageHeader
        title="Outputs"
        subtitle="Manage where your live timer is displayed."
        actions={
          <Button variant="primary" icon="plus" onClick={() => setDialog({ kind: 'add' })}>
            Add output
          </Button>
        }
      />
      {(state.assignmentRepairs ?? 0) > 0 && (
        <div className="mb-5 flex flex-wrap items-center justify-between gap-3 rounded-lg bg-warning-soft px-4 py-3 text-sm text-warning-text" role="status">
          <span>{repairNoticeText(state.assignmentRepairs ?? 0)}</span>
          <Button size="sm" variant="ghost" onClick={clearAssignmentRepairNotice}>
            Dismiss
          </Button>
        </div>
      )}
      <div className="space-y-5">
        <QuizDisplayCard />
        {state.outputs.map((output) => (
          <OutputCard
            key={output.id}
            output={output}
            monitors={scan.monitors}
            rooms={rooms.rooms}
            status={outputStatus(output, sourceRunning(output))}
            onDialog={(kind) => setDialog({ kind, outputId: output.id })}
          />
        ))}
      </div>
      {dialog?.kind === 'add' && (
        <AddOutputDialog
          outputs={state.outputs}
          onClose={() => {
            setDialog(null);
            scan.rescan();
          }}
        />
      )}
      {dialog?.kind === 'preview' && dialogOutput && <PreviewDialog output={dialogOutput} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'change' && dialogOutput && (
        <ChangeDisplayDialog
          output={dialogOutput}
          outputs={state.outputs}
          onClose={() => {
            setDialog(null);
            scan.rescan();
          }}
        />
      )}
      {dialog?.kind === 'settings' && dialogOutput && <OutputSettingsDialog outputId={dialogOutput.id} open onClose={() => setDialog(null)} />}
    </Page>
  );
}

/**
 * The quiz display window, listed while it is open (it is not an output the
 * operator configures here): its place and a way to close it, also after the
 * quiz has ended and its final leaderboard stays on screen.
 */
function QuizDisplayCard() {
  const { open, refresh } = useDisplayWindowOpen(QUIZ_DISPLAY_LABEL);
  const [error, setError] = useState<string | null>(null);
  if (!open) return null;
  const close = async () => {
    setError(null);
    try {
      await closeQuizDisplay();
    } catch (e) {
      setError(e instanceof Error ? e.message : 'Tavrelin could not close the quiz display.');
    }
    refresh();
  };
  return (
    <Card className="p-5" data-testid="quiz-display-card" aria-label="Quiz display" role="group">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="text-lg font-semibold text-fg">Quiz display</p>
          <p className="mt-1 text-[13px] font-medium uppercase tracking-wide text-fg-subtle">Display window</p>
          <p className="text-sm text-fg-muted">Shows the quiz stage: questions, the question timer and the leaderboard. Opened from the Quiz screen.</p>
        </div>
        <StatusPill status="live" label="Open" />
      </div>
      <div className="mt-4 flex flex-wrap items-center gap-2">
        <Button size="sm" onClick={() => void close()}>
          Close display
        </Button>
        <Link to="/quiz" className={buttonClasses('ghost', 'sm')}>
          Go to Quiz
        </Link>
      </div>
      {error && (
        <div className="mt-3">
          <Notice tone="danger">{error}</Notice>
        </div>
      )}
    </Card>
  );
}

/** Room countdowns only need refreshing here while some output shows a room. */
function anyRoomSource(outputs: readonly OutputRecord[]): boolean {
  return outputs.some((o) => o.source.kind === 'room');
}

const STATUS_DOTS: Record<OutputStatus, string> = {
  ready: 'bg-success',
  live: 'bg-success animate-pulse',
  blackout: 'bg-danger',
  off: 'bg-fg-subtle',
};

function StatusPill({ status, label = STATUS_LABELS[status] }: { status: OutputStatus; label?: string }) {
  return (
    <span className="inline-flex items-center gap-1.5 rounded-full bg-surface-2 px-2.5 py-1 text-[13px] font-medium text-fg" data-testid="output-status">
      <span aria-hidden="true" className={cx('h-2 w-2 rounded-full', STATUS_DOTS[status])} />
      {label}
    </span>
  );
}

function OutputName({ output }: { output: OutputRecord }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(output.name);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) input.current?.select();
  }, [editing]);
  if (!editing) {
    return (
      <button
        type="button"
        aria-label={`Rename output: ${output.name}`}
        title="Rename output"
        onClick={() => {
          setText(output.name);
          setEditing(true);
        }}
        className="group inline-flex max-w-full items-center gap-2 rounded-md text-left text-lg font-semibold text-fg focus-visible:outline focus-visible:outline-2 focus-visible:outline-focus"
      >
        <span className="truncate">{output.name}</span>
        <Icon name="pencil" size={15} className="shrink-0 text-fg-subtle group-hover:text-fg" />
      </button>
    );
  }
  const finish = (save: boolean) => {
    if (save) service.renameOutput(output, text);
    setEditing(false);
  };
  return (
    <TextInput
      ref={input}
      aria-label="Output name"
      value={text}
      maxLength={OUTPUT_NAME_MAX}
      className="max-w-xs"
      onChange={(e) => setText(e.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') finish(true);
        if (e.key === 'Escape') {
          e.stopPropagation();
          finish(false);
        }
      }}
    />
  );
}

interface CardProps {
  output: OutputRecord;
  monitors: Monitor[];
  rooms: TimerRoom[];
  status: OutputStatus;
  onDialog: (kind: 'preview' | 'change' | 'settings') => void;
}

function OutputCard({ output, monitors, rooms, status, onDialog }: CardProps) {
  const [error, setError] = useState<string | null>(null);
  const monitorConnected = output.monitorId !== null && monitors.some((m) => m.id === output.monitorId);
  const sourceValue = output.source.kind === 'room' ? `room:${output.source.roomId}` : 'main';
  const missingRoom = output.source.kind === 'room' && !rooms.some((r) => output.source.kind === 'room' && r.id === output.source.roomId);

  const open = async () => {
    setError(null);
    try {
      await service.openOutput(output);
    } catch (e) {
      setError(e instanceof Error ? e.message : 'Tavrelin could not open this display.');
    }
  };
  const close = async () => {
    setError(null);
    try {
      await service.closeOutput(output);
    } catch {
      setError('Tavrelin could not close this display.');
    }
  };
  const remove = async () => {
    await service.closeOutput(output).catch(() => undefined);
    removeOutput(output.id);
  };

  return (
    <Card className="p-5" data-testid="output-card" aria-label={`Output ${output.name}`} role="group">
      <div className="flex flex-col gap-5 lg:flex-row">
        <div className="min-w-0 flex-1 space-y-4">
          <div className="flex flex-wrap items-start justify-between gap-3">
            <div className="min-w-0">
              <OutputName output={output} />
              <p className="mt-1 text-[13px] font-medium uppercase tracking-wide text-fg-subtle">Physical Display</p>
              <p className={cx('text-sm', output.monitorId !== null && !monitorConnected ? 'text-warning-text' : 'text-fg-muted')} data-testid="output-monitor">
                {assignedMonitorText(output, monitors)}
              </p>
            </div>
            <div className="flex items-center gap-3">
              <StatusPill status={status} />
              <Toggle checked={output.enabled} onChange={(enabled) => service.setEnabled(output, enabled)} label={`${output.name} on or off`} />
            </div>
          </div>

          <div className="flex flex-wrap items-center gap-2">
            <Button size="sm" onClick={() => onDialog('preview')}>
              Preview
            </Button>
            <Button size="sm" variant="primary" onClick={() => void open()} disabled={!monitorConnected}>
              Open display
            </Button>
            <Button size="sm" onClick={() => void close()}>
              Close display
            </Button>
            <Button size="sm" icon="monitor" onClick={() => onDialog('change')}>
              {output.monitorId === null ? 'Assign display' : 'Change display'}
            </Button>
            <Button size="sm" onClick={() => onDialog('settings')}>
              Appearance &amp; branding
            </Button>
            <Button size="sm" onClick={() => service.identifyOutput(output)}>
              Identify
            </Button>
            <span className="flex-1" />
            <Button
              size="sm"
              variant={output.blackout ? 'danger' : 'secondary'}
              aria-pressed={output.blackout}
              onClick={() => service.setBlackout(output, !output.blackout)}
            >
              {output.blackout ? 'Blackout on' : 'Blackout'}
            </Button>
          </div>
          {error && <Notice tone="danger">{error}</Notice>}

          <div className="grid gap-4 sm:grid-cols-2">
            <Field label="Content shown" hint="Choose the independent timer channel for this screen.">
              <Select
                value={sourceValue}
                onChange={(e) => {
                  const value = e.target.value;
                  assignSource(output.id, value === 'main' ? { kind: 'main' } : { kind: 'room', roomId: value.slice('room:'.length) });
                }}
              >
                <option value="main">Main event timer</option>
                {rooms.map((room) => (
                  <option key={room.id} value={`room:${room.id}`}>
                    Room: {room.name}
                  </option>
                ))}
                {missingRoom && <option value={sourceValue}>Room no longer exists</option>}
              </Select>
            </Field>
            <Field label="Display theme" hint="Independent for this screen.">
              <Select value={output.settings.appearance} onChange={(e) => service.updateOutputConfig(output, themePatch(e.target.value as Appearance))} options={APPEARANCES} />
            </Field>
          </div>

          {output.id !== STAGE_DISPLAY_ID && output.monitorId === null && (
            <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-dashed border-line-strong px-4 py-3">
              <p className="text-sm text-fg-muted">This saved output is unassigned. Assign a display or remove the card if it is no longer needed.</p>
              <Button size="sm" variant="danger-ghost" icon="trash" onClick={() => void remove()}>
                Remove output
              </Button>
            </div>
          )}
        </div>
        <div className="w-full shrink-0 lg:w-80">
          <div className="aspect-video w-full overflow-hidden rounded-lg border border-line bg-black" aria-label={`${output.name} live preview`}>
            <OutputCanvas outputId={output.id} />
          </div>
        </div>
      </div>
    </Card>
  );
}
