// The stage display of one output: reads the output, the application
// settings, the main timer (or the output's timer room) and the live
// programme, and draws them with StageCanvas. Used full screen on /display
// and in every preview box.

import { useTimer } from '../stores/useTimer';
import { useDisplaySettings } from './appDisplaySettings';
import { useLiveProgramme } from './liveProgramme';
import { StageCanvas, type CanvasVariant } from './StageCanvas';
import { gatherStageInputs } from './stageScene';
import { useOutputView, useRoomsNow } from './useOutputs';

export function OutputCanvas({ outputId, variant = 'preview' }: { outputId: string; variant?: CanvasVariant }) {
  const { output, identifying, index } = useOutputView(outputId);
  const settings = useDisplaySettings();
  const timer = useTimer();
  const programme = useLiveProgramme();
  const { rooms, now } = useRoomsNow(output.source.kind === 'room');
  const inputs = gatherStageInputs({
    output,
    identifying,
    index,
    app: settings,
    main: {
      remaining: timer.remaining,
      colour: timer.colour,
      message: timer.message,
      displayMode: timer.state.displayMode === 'message' ? 'message' : 'timer',
      standby: timer.state.standby && !timer.state.live,
    },
    programme,
    rooms: rooms.rooms,
    now: Math.max(now, timer.now),
  });
  return <StageCanvas inputs={inputs} variant={variant} label={output.name} />;
}
