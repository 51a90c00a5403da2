// The devices of a local room: polled every two seconds, newest first, each
// but this console's own with "Revoke" after a confirmation.

import { useEffect, useState } from 'react';
import { isRecord } from '../../formats/records';
import { invokeNative } from '../../platform/native';
import { isHostDevice } from '../../stores/collaboration/currentRoom';
import { COLLABORATION_ROLE_LABELS, type CollaborationRole } from '../../collaboration/protocol';
import { Button, ConfirmInline } from '../../ui';
import type { RoomScreen } from './useRoomScreen';
import { authenticatedDevicesText, errorText } from './roomTexts';

interface DeviceRecord {
  deviceId: string;
  role: CollaborationRole;
  lastSeenAtMs: number;
}

const POLL_MS = 2_000;

function readDevices(value: unknown): DeviceRecord[] | null {
  if (!Array.isArray(value)) return null;
  return value
    .filter(isRecord)
    .filter((entry) => typeof entry.deviceId === 'string' && typeof entry.lastSeenAtMs === 'number' && typeof entry.role === 'string' && entry.role in COLLABORATION_ROLE_LABELS)
    .map((entry) => ({ deviceId: entry.deviceId as string, role: entry.role as CollaborationRole, lastSeenAtMs: entry.lastSeenAtMs as number }))
    .sort((a, b) => b.lastSeenAtMs - a.lastSeenAtMs);
}

const capitalised = (role: string) => role.charAt(0).toUpperCase() + role.slice(1);

export function DeviceList({ screen }: { screen: RoomScreen }) {
  const { room, setError } = screen;
  const [devices, setDevices] = useState<DeviceRecord[]>([]);
  const [confirming, setConfirming] = useState<string | null>(null);

  useEffect(() => {
    if (!room || room.transport !== 'local') return;
    let alive = true;
    const poll = () =>
      invokeNative('list_collaboration_devices')
        .then((answer) => {
          const list = readDevices(answer);
          if (alive && list) setDevices(list);
        })
        .catch(() => undefined);
    void poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [room]);

  const revoke = (device: DeviceRecord) => {
    setConfirming(null);
    setDevices((list) => list.filter((entry) => entry.deviceId !== device.deviceId));
    invokeNative('revoke_collaboration_device', { deviceId: device.deviceId }).catch((failure) => setError(errorText(failure, 'Tavrelin could not revoke that device.')));
  };

  return (
    <section aria-labelledby="devices-title" className="mt-3">
      <p className="text-xs font-medium text-fg" data-testid="connection-summary">
        {authenticatedDevicesText(devices.length)}
      </p>
      <h3 id="devices-title" className="text-sm font-semibold text-fg">
        Authenticated devices
      </h3>
      <p className="text-xs text-fg-muted">
        {devices.length === 0 ? 'No participant has authenticated yet.' : `${devices.length} connected or recently active`}
      </p>
      <ul className="mt-2 space-y-1" data-testid="device-list">
        {devices.map((device) => (
          <li key={device.deviceId} className="flex items-center justify-between gap-2 text-xs">
            <span className="text-fg">
              {capitalised(device.role)} {device.deviceId.slice(0, 8)} · active {new Date(device.lastSeenAtMs).toLocaleTimeString()}
            </span>
            {isHostDevice(device.deviceId) ? (
              <span className="text-fg-subtle">This host</span>
            ) : confirming === device.deviceId ? (
              <ConfirmInline
                message={`Revoke this ${capitalised(device.role)} device? It will lose access immediately.`}
                confirmLabel="Revoke"
                onConfirm={() => revoke(device)}
                onCancel={() => setConfirming(null)}
              />
            ) : (
              <Button size="sm" variant="danger-ghost" onClick={() => setConfirming(device.deviceId)}>
                Revoke
              </Button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
