// Runs before anything else in every window, so the first frame already has
// the right colours. Plain ES5.
//
// Display windows (stage, room and quiz screens) start black, before the app
// has loaded, so a projector never flashes the operator's theme while a
// screen opens. The paths are the "display" routes of app/routeTable.ts; a
// unit test keeps the two in step.
(function () {
  var DISPLAY_PATHS = ['/display', '/room-display', '/quiz-display'];
  var path = window.location.pathname.replace(/\/+$/, '') || '/';
  if (DISPLAY_PATHS.indexOf(path) !== -1) document.documentElement.classList.add('display-surface');
})();

// The operator's light or dark choice (stores/theme.ts, which takes over once
// the app runs): a dark-theme window never shows a light frame first.
(function () {
  var choice = null;
  try {
    choice = window.localStorage.getItem('tavrelin.theme.v1');
  } catch (e) {
    /* no storage: follow the computer */
  }
  var prefersDark = false;
  try {
    prefersDark = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch (e) {
    /* no media queries: light */
  }
  var dark = choice === 'dark' || (choice !== 'light' && prefersDark);
  var root = document.documentElement;
  if (dark) root.classList.add('dark');
  root.style.colorScheme = dark ? 'dark' : 'light';
})();
