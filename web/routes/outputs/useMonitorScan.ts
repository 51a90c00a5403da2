// Scans the connected monitors when a screen or dialog opens, and again on
// "Rescan". A failed scan is logged and leaves the list empty.

import { useCallback, useEffect, useRef, useState } from 'react';
import { listMonitors, type Monitor } from '../../stores/monitors';

export interface MonitorScan {
  monitors: Monitor[];
  scanning: boolean;
  /** True once a scan has finished (successfully or not). */
  scanned: boolean;
  failed: boolean;
  rescan: () => void;
}

export function useMonitorScan(failureLog = '[Tavrelin] Failed to detect displays:', scan: () => Promise<Monitor[]> = listMonitors): MonitorScan {
  const [monitors, setMonitors] = useState<Monitor[]>([]);
  const [scanning, setScanning] = useState(true);
  const [scanned, setScanned] = useState(false);
  const [failed, setFailed] = useState(false);
  const generation = useRef(0);
  const mounted = useRef(true);

  const rescan = useCallback(() => {
    const mine = ++generation.current;
    setScanning(true);
    scan().then(
      (list) => {
        if (!mounted.current || mine !== generation.current) return;
        setMonitors(list);
        setFailed(false);
        setScanning(false);
        setScanned(true);
      },
      (error: unknown) => {
        if (!mounted.current || mine !== generation.current) return;
        console.error(failureLog, error);
        setMonitors([]);
        setFailed(true);
        setScanning(false);
        setScanned(true);
      },
    );
  }, [failureLog, scan]);

  useEffect(() => {
    mounted.current = true;
    rescan();
    return () => {
      mounted.current = false;
    };
  }, [rescan]);

  return { monitors, scanning, scanned, failed, rescan };
}
