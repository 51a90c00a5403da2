// Entry of the web UI in every window. The stylesheet comes with the page, so
// the first frame shows the product name (black on display windows); the app
// itself is loaded and started just after that frame, so the window is never
// blank while its code is parsed and run.

import '../ui/theme.css';
import { afterFirstFrame } from './afterFirstFrame';

afterFirstFrame(() => {
  import('./start').catch((error: unknown) => {
    // The window keeps its name on screen; the host's own quit question
    // still works without the page.
    console.error('Tavrelin could not load its interface', error);
  });
});
