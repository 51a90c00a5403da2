// /rooms: standalone timers side by side, each with its own controls,
// durations, preview, the screen it is shown on and its internet display link.

import { useEffect, useState } from 'react';
import { useDisplaySettings } from '../../canvases/appDisplaySettings';
import { FitLine } from '../../canvases/FitLine';
import { RoomTimerCanvas } from '../../canvases/RoomTimerCanvas';
import { useOutputsState, useRoomsNow } from '../../canvases/useOutputs';
import { formatTimerClock } from '../../formats/timerClock';
import type { Monitor } from '../../stores/monitors';
import { addPhysicalOutput, assignRoomToOutput } from '../../stores/outputs';
import type { OutputRecord } from '../../stores/outputsModel';
import { physicalOutputService as service } from '../../stores/outputsService';
import { removeRoomLink } from '../../stores/roomLinks/linkStore';
import { adjustRoom, createRoom, pauseRoom, removeRoom, renameRoom, resetRoom, setRoomDuration, startRoom } from '../../stores/rooms';
import { MAX_ROOMS, ROOM_NAME_MAX, roomColour, roomPrimaryAction, roomRemaining, roomState, type TimerRoom } from '../../stores/roomsModel';
import {
  assignRoomScreen,
  connectedDisplaysText,
  monitorOptionLabel,
  outputShowingRoom,
  roomSummary,
  screenWarning,
  selectedMonitorId,
} from '../../stores/roomsScreens';
import { Button, Card, cx, Dialog, EmptyState, Field, Notice, Page, PageHeader, Select, TextInput, useReadableColour } from '../../ui';
import { useMonitorScan, type MonitorScan } from '../outputs/useMonitorScan';
import { InternetDisplayBox } from './InternetDisplayBox';

const DURATION_MINUTES = [3, 5, 10, 15, 20] as const;

export default function RoomsPage() {
  const { rooms, now } = useRoomsNow();
  const outputs = useOutputsState().outputs;
  const scan = useMonitorScan('[Tavrelin] Failed to detect room displays:');
  const [name, setName] = useState('');
  const full = rooms.rooms.length >= MAX_ROOMS;
  const canAdd = name.trim() !== '' && !full;

  const add = () => {
    if (!canAdd) return;
    if (createRoom(name)) setName('');
  };

  return (
    <Page>
      <PageHeader eyebrow="Multiple timers" title="Rooms" subtitle="Run independent timers side by side." />
      <Card className="mb-5 p-5">
        <form
          className="flex flex-wrap items-end gap-3"
          onSubmit={(e) => {
            e.preventDefault();
            add();
          }}
        >
          <Field label="Room or participant name" className="min-w-[16rem] flex-1">
            <TextInput value={name} maxLength={ROOM_NAME_MAX} placeholder="e.g. Quiz Participant 1" onChange={(e) => setName(e.target.value)} />
          </Field>
          <Button type="submit" variant="primary" icon="plus" disabled={!canAdd}>
            Add room
          </Button>
        </form>
      </Card>

      {rooms.rooms.length > 0 ? (
        <>
          <Summary rooms={rooms.rooms} now={now} scan={scan} />
          <div className="grid gap-5 md:grid-cols-2">
            {rooms.rooms.map((room) => (
              <RoomCard key={room.id} room={room} now={now} outputs={outputs} scan={scan} />
            ))}
          </div>
        </>
      ) : (
        <EmptyState icon="rooms" title="No timer rooms yet">
          Name a room or participant above, then select its duration.
        </EmptyState>
      )}
      <p className="mt-6 text-center text-[13px] text-fg-subtle">
        Up to {MAX_ROOMS} rooms.
      </p>
    </Page>
  );
}

function Summary({ rooms, now, scan }: { rooms: TimerRoom[]; now: number; scan: MonitorScan }) {
  const s = roomSummary(rooms, now);
  const figures: [number, string][] = [
    [s.total, 'rooms'],
    [s.running, 'running'],
    [s.paused, 'paused'],
    [s.ready, 'ready'],
  ];
  return (
    <Card className="mb-5 flex flex-wrap items-center justify-between gap-4 px-5 py-3" data-testid="rooms-summary">
      <dl className="flex flex-wrap gap-6">
        {figures.map(([value, label]) => (
          <div key={label} className="flex items-baseline gap-1.5">
            <dt className="sr-only">{label}</dt>
            <dd className="text-lg font-semibold tabular-nums text-fg">{value}</dd>
            <span aria-hidden="true" className="text-[13px] text-fg-muted">
              {label}
            </span>
          </div>
        ))}
      </dl>
      <div className="flex items-center gap-3 text-[13px] text-fg-muted">
        <span>{scan.failed ? 'Display detection unavailable' : connectedDisplaysText(scan.monitors.length)}</span>
        <Button size="sm" icon="refresh" onClick={scan.rescan} disabled={scan.scanning}>
          {scan.scanning ? 'Scanning…' : 'Rescan'}
        </Button>
      </div>
    </Card>
  );
}

function RoomName({ room }: { room: TimerRoom }) {
  const [text, setText] = useState(room.name);
  useEffect(() => setText(room.name), [room.name]);
  return (
    <TextInput
      aria-label="Room name"
      value={text}
      maxLength={ROOM_NAME_MAX}
      className="h-9 border-transparent bg-transparent px-1 text-base font-semibold shadow-none hover:border-line-strong"
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        if (!renameRoom(room.id, text)) setText(room.name);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') (e.target as HTMLInputElement).blur();
      }}
    />
  );
}

function RoomCard({ room, now, outputs, scan }: { room: TimerRoom; now: number; outputs: OutputRecord[]; scan: MonitorScan }) {
  const app = useDisplaySettings();
  const [preview, setPreview] = useState(false);
  const [confirmRemove, setConfirmRemove] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const state = roomState(room.timer, now);
  const remaining = roomRemaining(room.timer, now);
  const primary = roomPrimaryAction(state);
  const colour = useReadableColour(app.colours[roomColour(room.timer, now)]);
  const output = outputShowingRoom(outputs, room.id);
  const warning = scan.scanned ? screenWarning(outputs, room.id, scan.monitors) : null;

  const chooseScreen = (monitorId: string) => {
    const monitor: Monitor | null = scan.monitors.find((m) => m.id === monitorId) ?? null;
    assignRoomScreen(room.id, monitor, outputs, { addPhysicalOutput, assignRoomToOutput });
  };

  const identifyScreen = async () => {
    if (!output) return;
    setError(null);
    service.identifyOutput(output);
    try {
      await service.openOutput(output);
    } catch (e) {
      setError(e instanceof Error ? e.message : 'Tavrelin could not open this display.');
    }
  };

  const remove = () => {
    removeRoomLink(room.id);
    assignRoomToOutput(room.id, null);
    removeRoom(room.id);
  };

  return (
    <Card className="flex flex-col gap-4 p-5" data-testid="room-card" role="group" aria-label={`Room ${room.name}`}>
      <div className="flex items-center justify-between gap-3">
        <div className="min-w-0 flex-1">
          <RoomName room={room} />
        </div>
        <span
          data-testid="room-state"
          className={cx(
            'rounded-full px-2.5 py-0.5 text-[12px] font-semibold uppercase tracking-wide',
            state === 'running' ? 'bg-success-soft text-success-text' : 'bg-surface-3 text-fg-muted',
          )}
        >
          {state}
        </span>
      </div>

      <FitLine
        text={formatTimerClock(remaining)}
        className="text-center font-mono text-6xl font-bold tabular-nums"
        textClassName="tracking-tight"
        style={{ color: colour }}
        data-testid="room-digits"
      />

      <div className="flex flex-wrap justify-center gap-2">
        <Button variant="primary" onClick={() => (primary.action === 'pause' ? pauseRoom(room.id) : startRoom(room.id))}>
          {primary.label}
        </Button>
        <Button onClick={() => adjustRoom(room.id, -60)}>
          −1 min
        </Button>
        <Button onClick={() => adjustRoom(room.id, 60)}>
          +1 min
        </Button>
        <Button onClick={() => resetRoom(room.id)}>Reset</Button>
        <Button onClick={() => setPreview(true)}>Preview</Button>
      </div>

      {state === 'ready' && (
        <div className="flex flex-wrap items-center justify-between gap-3">
          <div role="group" aria-label="Duration" className="flex flex-wrap items-center gap-1.5">
            <span className="mr-1 text-sm font-medium text-fg">Duration</span>
            {DURATION_MINUTES.map((minutes) => {
              const current = room.timer.durationSeconds === minutes * 60;
              return (
                <Button key={minutes} size="sm" variant={current ? 'primary' : 'secondary'} aria-pressed={current} onClick={() => setRoomDuration(room.id, minutes * 60)}>
                  {minutes} min
                </Button>
              );
            })}
          </div>
          <Button size="sm" variant="danger-ghost" icon="trash" onClick={() => setConfirmRemove(true)}>
            Remove
          </Button>
        </div>
      )}

      <div className="space-y-2 rounded-lg border border-line bg-surface-2 p-4">
        <p className="text-sm font-semibold text-fg">Screen assignment</p>
        <p className="text-[13px] text-fg-muted">This assignment changes only where {room.name} appears. Other room timers continue independently.</p>
        <div className="flex flex-wrap items-center gap-2">
          <Select
            aria-label={`Screen for ${room.name}`}
            className="min-w-0 flex-1"
            value={selectedMonitorId(outputs, room.id, scan.monitors)}
            onChange={(e) => chooseScreen(e.target.value)}
          >
            <option value="">Not assigned</option>
            {scan.monitors.map((monitor) => (
              <option key={monitor.id} value={monitor.id}>
                {monitorOptionLabel(monitor)}
              </option>
            ))}
          </Select>
          <Button size="sm" icon="monitor" disabled={!output?.monitorId} onClick={() => void identifyScreen()}>
            Identify screen
          </Button>
        </div>
        {warning && <p className="text-[13px] font-medium text-warning-text">{warning}</p>}
        {error && <Notice tone="danger">{error}</Notice>}
      </div>

      <InternetDisplayBox room={room} />

      {preview && (
        <Dialog
          open
          size="lg"
          title={`${room.name} — Stage preview`}
          onDismiss={() => setPreview(false)}
          footer={
            <Button variant="primary" onClick={() => setPreview(false)}>
              Close
            </Button>
          }
        >
          <div className="overflow-hidden rounded-lg border border-line">
            <RoomTimerCanvas room={room} now={now} />
          </div>
        </Dialog>
      )}
      {confirmRemove && (
        <Dialog
          open
          alert
          title={`Remove ${room.name}?`}
          description="This removes the room timer, ends its internet display link and clears its screen assignment. Other rooms will not be affected."
          onDismiss={() => setConfirmRemove(false)}
          footer={
            <>
              <Button onClick={() => setConfirmRemove(false)}>Keep room</Button>
              <Button
                variant="danger"
                onClick={() => {
                  setConfirmRemove(false);
                  remove();
                }}
              >
                Remove room
              </Button>
            </>
          }
        />
      )}
    </Card>
  );
}
