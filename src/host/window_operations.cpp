/*
 * Turns named commands with JSON arguments into calls on the window manager and Qt's screen list,
 * and wraps each answer in a CommandOutcome. `run` picks the branch by name, so a new command has
 * to be added both there and in `knows`; a name without a branch ends in the generic failure.
 * Monitor ids are not stored: listing and opening both work them out from the screens as they are
 * at that moment. The window manager is held by reference and must outlive this object.
 */
#include "window_operations.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <cmath>

#include "commands/command_args.h"
#include "window_manager.h"
#include "windows/monitor_records.h"
#include "windows/window_labels.h"

namespace tavrelin::host {

namespace {

constexpr const char* kCannotOpen = "Tavrelin could not open that window.";

// Qt reports screen sizes in logical pixels, so they are multiplied by the device pixel ratio:
// 1280 by 720 at ratio 1.5 becomes 1920 by 1080. Rounding, not truncating, keeps a product such as
// 1919.9999 from losing a pixel.
windows::ScreenInfo describe(const QScreen* screen) {
  const QRect g = screen->geometry();
  const double scale = screen->devicePixelRatio();
  return {screen->name().toStdString(),
          static_cast<int>(std::lround(g.x() * scale)),
          static_cast<int>(std::lround(g.y() * scale)),
          static_cast<int>(std::lround(g.width() * scale)),
          static_cast<int>(std::lround(g.height() * scale)),
          scale};
}

// Rebuilds the id of each connected screen with the same calculation as `list_monitors` and
// compares the text, so the id never has to be parsed. An id from an earlier listing stops
// matching once its screen moves or goes away, and the result is then null.
QScreen* screenWithId(const std::string& id) {
  for (QScreen* screen : QGuiApplication::screens()) {
    const auto info = describe(screen);
    if (windows::monitorId(info.x, info.y) == id) return screen;
  }
  return nullptr;
}

// A missing, non-numeric or out-of-range value counts as absent, not as an error. Fractions round
// half away from zero: 12.5 gives 13 and -12.5 gives -13.
std::optional<int> intArg(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  // Must come before the conversion, because rounding a NaN or a huge double to an integer has no
  // defined result.
  if (!std::isfinite(value) || std::abs(value) > 100'000) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

bool flagArg(const Json& args, const char* key, bool fallback) {
  return commands::boolArg(args, key).value_or(fallback);
}

}  // namespace

WindowOperations::WindowOperations(WindowManager& windows, std::function<void()> beforeRestart)
    : windows_(windows), beforeRestart_(std::move(beforeRestart)) {}

bool WindowOperations::knows(const std::string& name) const {
  return name == "list_monitors" || name == "create_window" || name == "close_window" || name == "focus_window" ||
         name == "list_windows" || name == "restart_app";
}

CommandOutcome WindowOperations::run(const std::string& name, const Json& args, const std::string&) {
  if (name == "list_monitors") {
    std::vector<windows::ScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(describe(screen));
    return CommandOutcome::success(windows::monitorRecords(screens));
  }
  if (name == "create_window") return createWindow(args);
  if (name == "close_window" || name == "focus_window") {
    const auto label = commands::stringArg(args, "label");
    // Without a label there is no window to act on, so the answer is a successful false, not a
    // failure.
    if (!label) return CommandOutcome::success(false);
    const QString qlabel = QString::fromStdString(*label);
    return CommandOutcome::success(name == "close_window" ? windows_.close(qlabel) : windows_.focus(qlabel));
  }
  if (name == "list_windows") {
    Json list = Json::array();
    for (AppWindow* window : windows_.windows()) {
      list.push_back({{"label", window->label().toStdString()},
                      {"url", window->url().toString().toStdString()},
                      {"title", window->windowTitle().toStdString()},
                      {"visible", window->isVisible()},
                      {"focused", window->isActiveWindow()},
                      {"fullScreen", window->isFullScreen()}});
    }
    return CommandOutcome::success(list);
  }
  if (name == "restart_app") {
    // The new process starts once this one has let go of its storage and
    // windows (host_run.cpp), so the two never hold the same profile.
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Checked before `beforeRestart_` runs, so a refused restart leaves the running app as it was.
    if (!self.isFile() || !self.isExecutable()) return CommandOutcome::failure("Tavrelin could not restart.");
    if (beforeRestart_) beforeRestart_();
    // Queued, so the exit happens on a later turn of the event loop and this call can still return
    // its outcome first.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(kRestartExitCode); }, Qt::QueuedConnection);
    return CommandOutcome::success();
  }
  return CommandOutcome::failure(CommandDispatcher::kUnexpectedFailure);
}

CommandOutcome WindowOperations::createWindow(const Json& args) {
  const auto label = commands::stringArg(args, "label");
  const auto url = commands::stringArg(args, "url").value_or("/");
  // Exactly one leading slash keeps the page on the app's origin; "//host/page" would resolve to
  // another host.
  if (!label || !windows::isValidLabel(*label) || !url.starts_with('/') || url.starts_with("//") ||
      url.size() > 64 * 1024) {
    return CommandOutcome::failure(kCannotOpen);
  }
  WindowSpec spec;
  spec.label = QString::fromStdString(*label);
  spec.path = QString::fromStdString(url);
  if (auto title = commands::stringArg(args, "title")) spec.title = QString::fromStdString(*title).left(200);
  if (auto monitor = commands::stringArg(args, "monitorId")) {
    spec.screen = screenWithId(*monitor);
    // An unknown monitor fails the command, so the window does not open on some other screen.
    if (!spec.screen) return CommandOutcome::failure("Assigned monitor is not currently available: " + *monitor);
  }
  const auto x = intArg(args, "x"), y = intArg(args, "y");
  const auto width = intArg(args, "width"), height = intArg(args, "height");
  // All four values are needed and the size must be positive. With `height` missing, the other
  // three are dropped and `geometry` stays empty.
  if (x && y && width && height && *width > 0 && *height > 0) spec.geometry = QRect(*x, *y, *width, *height);
  spec.fullScreen = flagArg(args, "fullscreen", false);
  spec.decorations = flagArg(args, "decorations", true);
  spec.transparent = flagArg(args, "transparent", false);
  spec.resizable = flagArg(args, "resizable", true);
  spec.focus = flagArg(args, "focus", true);
  // An explicit place, monitor or full-screen request wins over whatever was saved for the label.
  spec.restoreSavedState = !spec.geometry && !spec.screen && !spec.fullScreen;

  bool alreadyOpen = false;
  AppWindow* window = windows_.open(spec, &alreadyOpen);
  if (!window) return CommandOutcome::failure(kCannotOpen);
  return CommandOutcome::success(Json{{"label", *label}, {"alreadyOpen", alreadyOpen}});
}

}  // namespace tavrelin::host
