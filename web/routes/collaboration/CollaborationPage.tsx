// The Collaboration screen: start a local or internet room, share its links,
// answer the team's requests, chat, watch devices and end the room.

import { useEffect, useState } from 'react';
import { Button, Dialog, Field, Notice, Page, PageHeader, SegmentedControl, Section, TextInput } from '../../ui';
import { ConnectionStatus, RequestCentre, RoomAccess, ShareLinks, TeamChat } from './RoomSections';
import { useRoomScreen, type NetworkMode } from './useRoomScreen';

const NETWORK_OPTIONS: Array<{ value: NetworkMode; label: string }> = [
  { value: 'local', label: 'Offline fallback' },
  { value: 'cloud', label: 'Internet · Recommended' },
];

export default function CollaborationPage() {
  const screen = useRoomScreen();
  const [ending, setEnding] = useState(false);
  const { room, busy, mode } = screen;
  // Opened at one of its sections (from the live console or the outputs
  // screen): bring it into view once the room has drawn.
  useEffect(() => {
    const anchor = window.location.hash.slice(1);
    if (!anchor || !room) return;
    const timer = setTimeout(() => document.getElementById(anchor)?.scrollIntoView({ block: 'start' }), 300);
    return () => clearTimeout(timer);
  }, [room]);
  const startLabel = busy === 'start' ? (mode === 'cloud' ? 'Starting secure room…' : 'Starting…') : 'Start collaboration';

  return (
    <Page>
      <PageHeader title="Collaboration" subtitle="Connect your team and manage requests." />
      <div className="space-y-6">
        {screen.error && !ending && <Notice tone="danger">{screen.error}</Notice>}
        <Section
          title="Room"
          actions={
            room && (
              <div className="flex gap-2">
                {screen.status === 'unavailable' && (
                  <Button size="sm" variant="primary" disabled={busy !== null} onClick={() => void screen.replace()}>
                    {busy === 'replace' ? 'Creating secure room…' : 'Create and share new room'}
                  </Button>
                )}
                <Button size="sm" variant="danger" disabled={busy !== null} onClick={() => setEnding(true)}>
                  End room
                </Button>
              </div>
            )
          }
        >
          {room ? (
            <>
              <RoomAccess screen={screen} />
              <ShareLinks screen={screen} />
            </>
          ) : (
            <form
              className="space-y-4"
              noValidate
              onSubmit={(event) => {
                event.preventDefault();
                void screen.start();
              }}
            >
              <Field label="Collaboration network" as="group">
                <SegmentedControl value={mode} options={NETWORK_OPTIONS} onChange={screen.setMode} />
              </Field>
              {mode === 'cloud' && (
                <Field label="Secure relay URL">
                  <TextInput type="url" placeholder="https://relay.example.org" value={screen.relayUrl} onChange={(event) => screen.setRelayUrl(event.target.value)} />
                </Field>
              )}
              <Button type="submit" variant="primary" disabled={busy !== null}>
                {startLabel}
              </Button>
            </form>
          )}
        </Section>
        {room && <ConnectionStatus screen={screen} />}
        {room && <RequestCentre screen={screen} />}
        {room && <TeamChat screen={screen} />}
      </div>

      <Dialog
        open={ending}
        alert
        size="sm"
        title="End this collaboration room?"
        description="Event lead, coordinator, operator and audience links will stop working immediately. Start a new room later to create new private links."
        onDismiss={() => setEnding(false)}
        footer={
          <>
            <Button onClick={() => setEnding(false)}>Keep room open</Button>
            <Button
              variant="danger"
              disabled={busy === 'end'}
              onClick={() =>
                void screen.end().then((ended) => {
                  if (ended) setEnding(false);
                })
              }
            >
              {busy === 'end' ? 'Ending room…' : 'End room'}
            </Button>
          </>
        }
      >
        {screen.error && <Notice tone="danger">{screen.error}</Notice>}
      </Dialog>
    </Page>
  );
}
