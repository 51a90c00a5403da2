// /display: one output full screen, in a native output window or a browser
// tab. The output comes from the address (?output=<id>) and is read once.

import { useState } from 'react';
import { OutputCanvas } from '../../canvases/OutputCanvas';
import { useWakeLock } from '../../canvases/useWakeLock';
import { STAGE_DISPLAY_ID } from '../../stores/outputsModel';
import { DISPLAY_PAGE_STYLE, queryParam } from './displayShared';

export default function DisplayPage() {
  const [outputId] = useState(() => queryParam('output') || STAGE_DISPLAY_ID);
  useWakeLock();
  return (
    <main style={DISPLAY_PAGE_STYLE} aria-label="Stage display">
      <OutputCanvas outputId={outputId} variant="fullscreen" />
    </main>
  );
}
