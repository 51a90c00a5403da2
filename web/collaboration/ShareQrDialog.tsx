// The share QR dialog: a QR code drawn on this computer for a role link,
// only for https links (or http on this computer), with a reminder that the
// code grants the role's access.

import { useEffect, useState } from 'react';
import { Dialog, Button } from '../ui';
import { isShareableQrUrl } from './shareLinks';

export interface ShareQrDialogProps {
  label: string | null;
  url: string | null;
  /** Links that grant nothing private (a public display) skip the warning. */
  sensitive?: boolean;
  onClose: () => void;
}

export const QR_SIZE = 240;

export function ShareQrDialog({ label, url, sensitive = true, onClose }: ShareQrDialogProps) {
  const valid = url !== null && isShareableQrUrl(url);
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    setImage(null);
    if (!valid || url === null) return;
    let alive = true;
    void import('qrcode')
      .then((qr) => qr.toDataURL(url, { width: QR_SIZE, errorCorrectionLevel: 'M', margin: 2 }))
      .then((data) => {
        if (alive) setImage(data);
      })
      .catch(() => {
        if (alive) setImage(null);
      });
    return () => {
      alive = false;
    };
  }, [url, valid]);

  return (
    <Dialog open={url !== null} size="sm" title={`${label ?? ''} QR code`} onDismiss={onClose} footer={<Button onClick={onClose}>Close</Button>}>
      {valid ? (
        <div className="flex flex-col items-center gap-3">
          {image ? (
            <img src={image} width={QR_SIZE} height={QR_SIZE} alt={`QR code for the ${label ?? ''} link`} data-testid="share-qr" />
          ) : (
            <div style={{ width: QR_SIZE, height: QR_SIZE }} className="rounded-md bg-surface-2" aria-hidden="true" />
          )}
          <p className="break-all text-center text-xs text-fg-muted">{url}</p>
        </div>
      ) : (
        <p role="alert" className="text-sm text-danger-text">
          This sharing link is invalid. Close this window and create a new secure link.
        </p>
      )}
      <p className="mt-3 text-xs text-fg-muted">Scan with the phone camera. Tavrelin generates this QR code locally, including offline.</p>
      {sensitive && <p className="mt-1 text-xs font-medium text-warning-text">Anyone who scans this code receives this role’s access. Show it only to the intended person.</p>}
    </Dialog>
  );
}
