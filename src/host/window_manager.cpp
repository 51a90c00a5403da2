/*
 * Creates the app's windows by label, saves and restores their states, and moves output windows
 * when monitors come or go. Closing the main window takes two passes: the first close event is
 * refused while the page or a native message box decides, and an approved second one goes through.
 * That close records the window's state and queues the exit from the event loop. The command
 * router must be set before a window is opened, because opening dereferences it.
 */
#include "window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWebChannel>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "app_page.h"
#include "bridge.h"
#include "ui_scheme.h"
#include "windows/window_labels.h"

namespace tavrelin::host {

namespace {

// Takes a path with or without its leading slash: "display" and "/display" give the same address,
// and an empty path gives the root.
QUrl appUrl(const QString& path) {
  QString relative = path.isEmpty() ? QStringLiteral("/") : path;
  if (!relative.startsWith(QLatin1Char('/'))) relative.prepend(QLatin1Char('/'));
  return QUrl(QString::fromLatin1(kAppOrigin) + relative);
}

// The probe point is at the frame's horizontal centre, 10 pixels below its top. With an available
// area 1920 wide, a frame 1200 wide at x = 1500 overlaps by 420 pixels, but its centre at 2099 is
// outside, so it is refused.
bool fitsOnAScreen(const QRect& frame) {
  for (QScreen* screen : QGuiApplication::screens()) {
    // Enough of the title bar must be visible to grab the window again.
    if (screen->availableGeometry().intersected(frame).width() >= 100 &&
        screen->availableGeometry().contains(QPoint(frame.center().x(), frame.top() + 10))) {
      return true;
    }
  }
  return false;
}

// How long a page may take to take over a close request before the host asks
// the operator itself.
constexpr int kPageAnswerMs = 3000;

}  // namespace

AppWindow::AppWindow(const WindowSpec& spec, QWebEngineProfile* profile, const CommandRouter& router,
                     control::PageLink* control)
    : label_(spec.label) {
  // The window deletes itself once closed, so others must hold it through guarded pointers or look
  // it up by label again.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(spec.title);
  if (!spec.decorations) setWindowFlag(Qt::FramelessWindowHint);
  auto* page = new AppPage(profile, this);
  if (spec.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page->setBackgroundColor(Qt::transparent);
  }
  // The bridge is registered before the page starts loading, so the object is there when the
  // page's script connects.
  auto* channel = new QWebChannel(page);
  bridge_ = new Bridge(spec.label, router, channel, control);
  channel->registerObject(QStringLiteral("tavrelinBridge"), bridge_);
  page->setWebChannel(channel);
  setPage(page);
  // A dead renderer cannot answer a question already put to it, so the operator is asked at once
  // instead of after the timeout. A new load clears the flag, and the page is asked again on the
  // next close.
  connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
    pageFailed_ = true;
    if (askingPage_) askOperatorNatively();
  });
  connect(page, &QWebEnginePage::loadStarted, this, [this] { pageFailed_ = false; });
  if (!spec.focus) setAttribute(Qt::WA_ShowWithoutActivating);
  if (!spec.minimumSize.isEmpty()) setMinimumSize(spec.minimumSize);
  // Full-screen windows are left out, since a fixed size would keep them from growing to the
  // screen.
  if (!spec.resizable && spec.geometry && !spec.fullScreen) setFixedSize(spec.geometry->size());
  setUrl(appUrl(spec.path));
}

windows::WindowState AppWindow::currentState() const {
  // The width and height are those of the normal state, so leaving the maximised state after a
  // restart gives a usable window. The position is the frame's, which suits restore: move places
  // the frame, not the content.
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  const QRect frame = frameGeometry();
  return {frame.x(), frame.y(), normal.width(), normal.height(), isMaximized(), isFullScreen(), isVisible(),
          !windowFlags().testFlag(Qt::FramelessWindowHint)};
}

bool AppWindow::isOutput() const { return label_.startsWith(QLatin1String(windows::kOutputLabelPrefix.data())); }

// Windows other than the main one close without a question. The closing signal goes out before the
// base class handles the event, while the window can still report its geometry and visibility to
// remember.
void AppWindow::closeEvent(QCloseEvent* event) {
  if (label_ == QLatin1String(windows::kMainLabel.data()) && !closeApproved_) {
    // The page decides: while timing it asks the operator first, and it ends
    // live work and closes the displays before calling quit_app itself.
    event->ignore();
    askPageBeforeClosing();
    return;
  }
  emit closing(this);
  QWebEngineView::closeEvent(event);
}

// Keeps to one question at a time: an open message box is brought forward, a failed page leads
// straight to the native box, and a repeated close while the page is being asked does nothing. The
// script result and the timer both test askingPage_, so the first to arrive settles the matter.
void AppWindow::askPageBeforeClosing() {
  if (quitQuestion_) {
    quitQuestion_->raise();
    quitQuestion_->activateWindow();
    return;
  }
  if (pageFailed_) {
    askOperatorNatively();
    return;
  }
  if (askingPage_) return;
  askingPage_ = true;
  QPointer<AppWindow> self(this);
  // The expression is true only if the page defines the function and it returns exactly true. A
  // missing function or another result counts as not handled and leads to the native box.
  page()->runJavaScript(
      QStringLiteral("typeof window.__tavrelinRequestClose === 'function' && window.__tavrelinRequestClose() === true"),
      [self](const QVariant& handled) {
        // The result can arrive after the window is gone or after the timer has already turned to
        // the operator.
        if (!self || !self->askingPage_) return;
        if (handled.toBool()) {
          self->askingPage_ = false;  // the page now owns the quit
          return;
        }
        // The page is not running its guard (not loaded, failed to start).
        self->askOperatorNatively();
      });
  // A page that cannot answer (renderer gone, script stuck) cannot ask the
  // operator either: the host does.
  QTimer::singleShot(kPageAnswerMs, this, [self] {
    if (self && self->askingPage_) self->askOperatorNatively();
  });
}

void AppWindow::askOperatorNatively() {
  // Cleared first, so that a script result or timer that comes later finds nothing to do.
  askingPage_ = false;
  if (quitQuestion_) return;
  // The same question the page asks; the page cannot tell whether timing is
  // under way, so it is asked whatever the state.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quit Tavrelin"),
                              QStringLiteral("End the current session and quit?"), QMessageBox::NoButton, this);
  box->setInformativeText(QStringLiteral(
      "Tavrelin's window is not responding, so it cannot tell whether timing is under way. Quitting will end the "
      "current timer and close every display. An unfinished programme session is finished, with its report, the next "
      "time Tavrelin starts."));
  QPushButton* keep = box->addButton(QStringLiteral("Keep Tavrelin Open"), QMessageBox::RejectRole);
  QPushButton* quit = box->addButton(QStringLiteral("End Session && Quit"), QMessageBox::DestructiveRole);
  // Enter and Escape both keep the app open; quitting takes a deliberate choice of the other
  // button.
  box->setDefaultButton(keep);
  box->setEscapeButton(keep);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  // Quitting goes through the manager, which closes the outputs and then calls closeForReal. The
  // keep button needs no code, as the box closes and deletes itself.
  connect(box, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* button) {
    if (button == quit) emit quitConfirmed(this);
  });
  quitQuestion_ = box;
  box->open();
  box->raise();
  box->activateWindow();
}

void AppWindow::closeForReal() {
  askingPage_ = false;
  // Must be set before close, which runs closeEvent directly; without the approval that would ask
  // again.
  closeApproved_ = true;
  close();
}

// With a null screen the window goes full screen where its geometry already puts it; otherwise it
// loses its frame and is moved to the given screen first.
void AppWindow::showFullScreenOn(QScreen* screen, bool focus) {
  if (screen) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(screen->geometry());
    // Forces the native window into existence, since windowHandle can be null before that.
    winId();
    windowHandle()->setScreen(screen);
  }
  if (focus) {
    showFullScreen();  // which also activates the window
    return;
  }
  // Done by hand because showFullScreen would also activate the window. The minimised and
  // maximised bits are cleared and the others kept. The show call is needed too, as changing a
  // window flag hides a visible window.
  setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
  show();
}

void AppWindow::showWindowedOn(QScreen* screen) {
  // A title bar, so the operator can move the display aside or close it.
  const QRect area = screen->availableGeometry();
  // The screen must not be null. An available area of 1920 by 1040 gives a window of 1280 by 693,
  // centred.
  const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::FramelessWindowHint, false);
  setWindowState(Qt::WindowNoState);
  setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
  winId();
  windowHandle()->setScreen(screen);
  showNormal();
}

WindowManager::WindowManager(QWebEngineProfile* profile, std::optional<std::filesystem::path> stateFile,
                             QObject* parent)
    : QObject(parent), profile_(profile), stateFile_(std::move(stateFile)) {
  // Without a state file nothing is loaded, and remember and saveAllStates return at once.
  if (stateFile_) states_ = windows::loadWindowStates(*stateFile_);
  connect(qApp, &QGuiApplication::screenRemoved, this, &WindowManager::screenRemoved);
  connect(qApp, &QGuiApplication::screenAdded, this, &WindowManager::screenAdded);
}

// A label names one window at a time: a second request returns the existing one and uses nothing
// of the new spec but its focus wish. For a new window the signals are connected and the geometry
// set before it is shown, and a saved state is applied over the spec's geometry.
AppWindow* WindowManager::open(const WindowSpec& spec, bool* alreadyOpen) {
  if (auto* existing = find(spec.label)) {
    if (alreadyOpen) *alreadyOpen = true;
    if (spec.focus) focus(spec.label);
    return existing;
  }
  if (alreadyOpen) *alreadyOpen = false;
  const bool isMain = spec.label == QLatin1String(windows::kMainLabel.data());
  auto* window = new AppWindow(spec, profile_, *router_, isMain ? control_ : nullptr);
  windows_[spec.label] = window;
  // The state is recorded here because the window is deleted after closing. The exit is queued so
  // that the close event can finish first.
  connect(window, &AppWindow::closing, this, [this](AppWindow* closing) {
    remember(closing);
    if (closing->label() == QLatin1String(windows::kMainLabel.data())) {
      // The main window's close is the app's orderly exit.
      QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
  });
  // The outputs go first. The main window's own close is queued, so it runs after the message
  // box's click handler has returned.
  connect(window, &AppWindow::quitConfirmed, this, [this](AppWindow* main) {
    closeOutputWindows();
    QMetaObject::invokeMethod(main, &AppWindow::closeForReal, Qt::QueuedConnection);
  });
  // The entry is erased just if its pointer has gone null, so one holding a live window under the
  // same label stays. The label is captured by value because the window can no longer be asked for
  // it.
  connect(window, &QObject::destroyed, this, [this, label = spec.label] {
    auto it = windows_.find(label);
    if (it != windows_.end() && it->second.isNull()) windows_.erase(it);
    displaced_.erase(label);
  });
  if (window->isOutput()) watchOutput(window);

  QScreen* screen = spec.screen;
  // screenAt returns null when the centre lies on no screen; the spec's geometry is then used as
  // it stands.
  if (!screen && spec.fullScreen && spec.geometry) screen = QGuiApplication::screenAt(spec.geometry->center());
  if (screen) {
    window->setGeometry(screen->geometry());
    window->winId();  // creates the native window so it can be placed on the screen
    window->windowHandle()->setScreen(screen);
  } else if (spec.geometry) {
    window->setGeometry(*spec.geometry);
  } else {
    // On a primary area of 1920 by 1040 at the origin the centre is 959, 519, so a window of 1200
    // by 800 lands at 359, 119. A larger minimum size is respected, because the move reads the
    // actual size.
    window->resize(1200, 800);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  if (spec.restoreSavedState) restore(window, spec);

  // Decided after restore, which can move the window to another screen.
  const bool focus = spec.focus || coversOperator(window, screen, spec);
  // Undoes the attribute the constructor set when the spec asked for no focus.
  if (focus) window->setAttribute(Qt::WA_ShowWithoutActivating, false);
  // The screen is null here because the window has already been placed above.
  if (spec.fullScreen) window->showFullScreenOn(nullptr, focus);
  else if (window->property("tavrelinRestoreMaximised").toBool()) window->showMaximized();
  else window->show();
  if (focus) {
    window->raise();
    window->activateWindow();
  }
  return window;
}

bool WindowManager::coversOperator(AppWindow* window, QScreen* screen, const WindowSpec& spec) const {
  // A full-screen display on the operator's own monitor (with one monitor,
  // always) hides the main window: it takes the keyboard, so Escape
  // (watchOutput) leaves full screen at once instead of after a click.
  if (!window->isOutput() || !spec.fullScreen) return false;
  AppWindow* main = mainWindow();
  if (!main || !main->isVisible()) return false;
  // Without a given screen the window's centre decides. A centre on no screen gives null, which
  // counts as not covering the operator.
  const QScreen* target = screen ? screen : QGuiApplication::screenAt(window->geometry().center());
  return target != nullptr && target == main->screen();
}

void WindowManager::restore(AppWindow* window, const WindowSpec& spec) {
  auto it = states_.find(spec.label.toStdString());
  if (it == states_.end()) return;
  const auto& saved = it->second;
  // Each side is raised to the minimum separately: a saved 800 by 500 with a minimum of 1024 by
  // 400 becomes 1024 by 500.
  const QSize size = QSize(saved.width, saved.height).expandedTo(window->minimumSize());
  window->resize(size);
  const QRect frame(QPoint(saved.x, saved.y), size);
  // A position that is out of reach, say because a monitor is gone, is dropped and the one set by
  // open stays. The size is kept either way.
  if (fitsOnAScreen(frame)) window->move(saved.x, saved.y);
  // Left as a property because the window is not shown yet; open reads it when it picks the way to
  // show the window.
  window->setProperty("tavrelinRestoreMaximised", saved.maximised);
  if (saved.fullScreen) window->setWindowState(window->windowState() | Qt::WindowFullScreen);
}

// The whole map is written, so saved states of windows that are not open now are kept.
void WindowManager::remember(AppWindow* window) {
  if (!stateFile_) return;
  states_[window->label().toStdString()] = window->currentState();
  windows::saveWindowStates(*stateFile_, states_);
}

void WindowManager::saveAllStates() {
  if (!stateFile_) return;
  // Collects the open windows' states first and then writes the file once.
  for (AppWindow* window : windows()) states_[window->label().toStdString()] = window->currentState();
  windows::saveWindowStates(*stateFile_, states_);
}

AppWindow* WindowManager::find(const QString& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.data();
}

bool WindowManager::close(const QString& label) {
  AppWindow* window = find(label);
  if (!window) return false;
  window->close();
  return true;
}

// A minimised window is brought back to normal first, as raising alone would not restore it.
bool WindowManager::focus(const QString& label) {
  AppWindow* window = find(label);
  if (!window) return false;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  return true;
}

// Returns a separate list, so callers can close windows while looping without windows_ changing
// under them. Entries whose window is already deleted are skipped.
QList<AppWindow*> WindowManager::windows() const {
  QList<AppWindow*> open;
  for (const auto& [label, window] : windows_) {
    if (window) open.append(window.data());
  }
  return open;
}

// The result is null when no window is active and the main window does not exist.
QWidget* WindowManager::activeOrMain() const {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return mainWindow();
}

AppWindow* WindowManager::mainWindow() const {
  return find(QString::fromLatin1(windows::kMainLabel.data(), windows::kMainLabel.size()));
}

void WindowManager::closeOutputWindows() {
  for (AppWindow* window : windows()) {
    if (window->isOutput()) window->close();
  }
}

void WindowManager::watchOutput(AppWindow* window) {
  // Escape leaves full screen when the display covers the operator's own
  // monitor (with one monitor it hides every control); on another monitor
  // it does nothing, so a stray key press never disturbs the stage.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  QPointer<AppWindow> display(window);
  connect(escape, &QShortcut::activated, this, [this, display] {
    AppWindow* main = mainWindow();
    if (!display || !main || !display->isFullScreen() || display->screen() != main->screen()) return;
    display->showWindowedOn(display->screen());
  });
}

// Prefers the main window's screen, then the one at the origin, then the first one left, passing
// over the excluded screen each time. Null means that no screen qualifies.
QScreen* WindowManager::operatorScreen(const QScreen* except) const {
  if (AppWindow* main = mainWindow(); main && main->screen() && main->screen() != except) return main->screen();
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != except && screen->geometry().topLeft() == QPoint(0, 0)) return screen;
  }
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != except) return screen;
  }
  return nullptr;
}

void WindowManager::screenRemoved(QScreen* screen) {
  // The name and geometry are copied now because the screen object is going away, and screenAdded
  // compares them later.
  const Displaced gone{screen->name(), screen->geometry()};
  for (AppWindow* window : windows()) {
    if (!window->isOutput()) continue;
    // Either test is enough: Qt may already have assigned the window to another screen while its
    // geometry still lies in the old area.
    const bool onIt = window->screen() == screen || gone.screenGeometry.contains(window->geometry().center());
    if (!onIt) continue;
    displaced_[window->label()] = gone;
    // After Qt has finished moving windows off the screen: a window on the
    // operator's monitor that keeps showing, and a word to the operator.
    QPointer<AppWindow> display(window);
    QTimer::singleShot(0, this, [this, display] {
      if (!display) return;
      if (QScreen* target = operatorScreen()) display->showWindowedOn(target);
      tellMainWindow(QStringLiteral("monitor-lost"), display);
    });
  }
}

void WindowManager::screenAdded(QScreen* screen) {
  QPointer<QScreen> added(screen);
  // The new screen's place settles with the same change; look once it has.
  QTimer::singleShot(0, this, [this, added] {
    if (!added) return;
    for (auto it = displaced_.begin(); it != displaced_.end();) {
      AppWindow* display = find(it->first);
      // The geometry must match exactly; the name counts just when one was recorded. A monitor
      // that returns at another position or resolution therefore leaves the display in its window
      // and its entry in the map.
      const bool same = it->second.screenGeometry == added->geometry() &&
                        (it->second.screenName.isEmpty() || it->second.screenName == added->name());
      if (!display || !same) {
        ++it;
        continue;
      }
      // erase returns the next entry, so this branch must not advance the iterator again.
      it = displaced_.erase(it);
      // Shown without focus, so the keyboard stays where the operator is working.
      display->showFullScreenOn(added, false);
      tellMainWindow(QStringLiteral("monitor-back"), display);
    }
  });
}

void WindowManager::tellMainWindow(const QString& reason, AppWindow* display) {
  AppWindow* main = mainWindow();
  if (!main || !display) return;
  // Building the detail as JSON escapes quotes and backslashes in a label, which would otherwise
  // break the script text.
  const QJsonObject detail{{QStringLiteral("label"), display->label()}, {QStringLiteral("reason"), reason}};
  const QString script = QStringLiteral("window.dispatchEvent(new CustomEvent('tavrelin:display-moved', { detail: %1 }))")
                             .arg(QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact)));
  main->page()->runJavaScript(script);
}

}  // namespace tavrelin::host
