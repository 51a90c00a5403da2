// Display windows (stage, room and quiz screens) start black, before the app
// has loaded, so a projector never flashes the operator's theme while a
// screen opens. The paths are the "display" routes of app/routeTable.ts; a
// unit test keeps the two in step. Plain ES5: it runs before anything else.
(function () {
  var DISPLAY_PATHS = ['/display', '/room-display', '/quiz-display'];
  var path = window.location.pathname.replace(/\/+$/, '') || '/';
  if (DISPLAY_PATHS.indexOf(path) !== -1) document.documentElement.classList.add('display-surface');
})();
