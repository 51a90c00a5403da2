// Software updates: the running version, when updates were last checked and
// what came of it, and the manual check (the same one as in the sidebar).

import { APP_VERSION } from '../../app/version';
import { useStore } from '../../stores/createStore';
import { manualCheckStore, startManualCheck } from '../../stores/updates/manualCheck';
import { updateStatusStore, type UpdateStatus } from '../../stores/updates/updateStatus';
import { Button, Section } from '../../ui';

function lastCheckText(status: UpdateStatus): string {
  if (status.checkedAt === null) return 'Not checked yet.';
  const when = new Date(status.checkedAt).toLocaleString('en-GB', { dateStyle: 'long', timeStyle: 'short' });
  switch (status.outcome) {
    case 'available':
      return `${when}: Tavrelin ${status.version ?? ''} is available.`;
    case 'latest':
      return `${when}: this is the latest version.`;
    default:
      return `${when}: the check did not complete.`;
  }
}

export function SoftwareUpdatesSection() {
  const status = useStore(updateStatusStore);
  const { checking, installing } = useStore(manualCheckStore);
  return (
    <Section title="Software updates">
      <div className="flex flex-wrap items-center justify-between gap-4">
        <dl className="min-w-[16rem] flex-1 space-y-1 text-[13px]">
          <div className="flex gap-2">
            <dt className="text-fg-muted">Current version</dt>
            <dd className="font-medium text-fg" data-testid="current-version">
              Tavrelin {APP_VERSION}
            </dd>
          </div>
          <div className="flex gap-2">
            <dt className="text-fg-muted">Last check</dt>
            <dd className="text-fg" data-testid="last-update-check">
              {lastCheckText(status)}
            </dd>
          </div>
        </dl>
        <Button icon="refresh" disabled={checking || installing} onClick={() => void startManualCheck()}>
          {checking ? 'Checking…' : 'Check for updates'}
        </Button>
      </div>
    </Section>
  );
}
