// The stage display as the live consoles use it: buttons to open and close
// its window, and the "Output Preview" panel with its style dialog.

import { useEffect, useState } from 'react';
import { OutputCanvas } from '../../canvases/OutputCanvas';
import { assignSource, getOutputsState } from '../../stores/outputs';
import { findOutput, STAGE_DISPLAY_ID } from '../../stores/outputsModel';
import { closeStageDisplay, openStageDisplay } from '../../stores/outputsService';
import { Button, Card, Dialog } from '../../ui';
import { OutputSettingsDialog } from './OutputSettingsDialog';

/** A live console shows the main timer on the stage display: put its source back when the console opens. */
export function useStageDisplayOnMainTimer(): void {
  useEffect(() => {
    const stage = findOutput(getOutputsState().outputs, STAGE_DISPLAY_ID);
    if (stage && stage.source.kind !== 'main') assignSource(STAGE_DISPLAY_ID, { kind: 'main' });
  }, []);
}

export function StageDisplayButtons({ closeDescription }: { closeDescription: string }) {
  const [confirming, setConfirming] = useState(false);
  return (
    <>
      <Button icon="monitor" onClick={() => void openStageDisplay()}>
        Open Stage Display
      </Button>
      <Button variant="ghost" onClick={() => setConfirming(true)}>
        Close Stage Display
      </Button>
      <Dialog
        open={confirming}
        alert
        title="Close Stage Display?"
        description={closeDescription}
        onDismiss={() => setConfirming(false)}
        footer={
          <>
            <Button onClick={() => setConfirming(false)}>Keep Display Open</Button>
            <Button
              variant="primary"
              onClick={() => {
                setConfirming(false);
                void closeStageDisplay();
              }}
            >
              Close Display
            </Button>
          </>
        }
      />
    </>
  );
}

export function OutputPreviewPanel() {
  const [styling, setStyling] = useState(false);
  return (
    <Card className="p-5">
      <section aria-labelledby="output-preview-title" className="space-y-3">
        <div className="flex items-center justify-between gap-2">
          <h2 id="output-preview-title" className="text-[15px] font-semibold text-fg">
            Output Preview
          </h2>
          <Button size="sm" onClick={() => setStyling(true)}>
            Background &amp; style
          </Button>
        </div>
        <div className="aspect-video w-full overflow-hidden rounded-lg border border-line bg-black" data-testid="output-preview">
          <OutputCanvas outputId={STAGE_DISPLAY_ID} />
        </div>
      </section>
      <OutputSettingsDialog outputId={STAGE_DISPLAY_ID} open={styling} onClose={() => setStyling(false)} />
    </Card>
  );
}
