import { removeKey, STORAGE_KEYS, WINDOW_EVENTS } from '../../stores/storage';
import { Button, Section } from '../../ui';

/** Forgets that the tour was seen and asks the shell to open it from the start. */
export function restartGuidedTour(): void {
  removeKey(STORAGE_KEYS.tour);
  window.dispatchEvent(new Event(WINDOW_EVENTS.restartTour));
}

export function GuidanceSection() {
  return (
    <Section title="Guidance">
      <div className="flex flex-wrap items-center justify-between gap-4">
        <div>
          <p className="text-sm font-medium text-fg">Guided Tavrelin walkthrough</p>
          <p className="mt-0.5 text-[13px] text-fg-muted">Replay the app walkthrough.</p>
        </div>
        <Button icon="compass" onClick={restartGuidedTour}>
          Start guided tour
        </Button>
      </div>
    </Section>
  );
}
