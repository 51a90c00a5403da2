#include "window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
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

QUrl appUrl(const QString& path) {
  QString relative = path.isEmpty() ? QStringLiteral("/") : path;
  if (!relative.startsWith(QLatin1Char('/'))) relative.prepend(QLatin1Char('/'));
  return QUrl(QString::fromLatin1(kAppOrigin) + relative);
}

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

}  // namespace

AppWindow::AppWindow(const WindowSpec& spec, QWebEngineProfile* profile, const CommandRouter& router)
    : label_(spec.label) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(spec.title);
  if (!spec.decorations) setWindowFlag(Qt::FramelessWindowHint);
  auto* page = new AppPage(profile, this);
  if (spec.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page->setBackgroundColor(Qt::transparent);
  }
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("tavrelinBridge"), new Bridge(spec.label, router, channel));
  page->setWebChannel(channel);
  setPage(page);
  if (!spec.minimumSize.isEmpty()) setMinimumSize(spec.minimumSize);
  if (!spec.resizable && spec.geometry && !spec.fullScreen) setFixedSize(spec.geometry->size());
  setUrl(appUrl(spec.path));
}

windows::WindowState AppWindow::currentState() const {
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  const QRect frame = frameGeometry();
  return {frame.x(), frame.y(), normal.width(), normal.height(), isMaximized(), isFullScreen(), isVisible(),
          !windowFlags().testFlag(Qt::FramelessWindowHint)};
}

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

void AppWindow::askPageBeforeClosing() {
  if (askingPage_) return;
  askingPage_ = true;
  QPointer<AppWindow> self(this);
  const auto closeAnyway = [self] {
    if (!self || !self->askingPage_) return;
    self->askingPage_ = false;
    self->closeApproved_ = true;
    self->close();
  };
  page()->runJavaScript(
      QStringLiteral("typeof window.__tavrelinRequestClose === 'function' && window.__tavrelinRequestClose() === true"),
      [self, closeAnyway](const QVariant& handled) {
        if (!self || !self->askingPage_) return;
        if (handled.toBool()) {
          self->askingPage_ = false;  // the page now owns the quit
          return;
        }
        closeAnyway();
      });
  // A page that cannot answer (renderer gone, script stuck) must never keep
  // the operator from closing the app.
  QTimer::singleShot(3000, this, closeAnyway);
}

WindowManager::WindowManager(QWebEngineProfile* profile, std::optional<std::filesystem::path> stateFile,
                             QObject* parent)
    : QObject(parent), profile_(profile), stateFile_(std::move(stateFile)) {
  if (stateFile_) states_ = windows::loadWindowStates(*stateFile_);
}

AppWindow* WindowManager::open(const WindowSpec& spec, bool* alreadyOpen) {
  if (auto* existing = find(spec.label)) {
    if (alreadyOpen) *alreadyOpen = true;
    focus(spec.label);
    return existing;
  }
  if (alreadyOpen) *alreadyOpen = false;
  auto* window = new AppWindow(spec, profile_, *router_);
  windows_[spec.label] = window;
  connect(window, &AppWindow::closing, this, [this](AppWindow* closing) {
    remember(closing);
    if (closing->label() == QLatin1String(windows::kMainLabel.data())) {
      // The main window's close is the app's orderly exit.
      QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
  });
  connect(window, &QObject::destroyed, this, [this, label = spec.label] {
    auto it = windows_.find(label);
    if (it != windows_.end() && it->second.isNull()) windows_.erase(it);
  });

  QScreen* screen = spec.screen;
  if (!screen && spec.fullScreen && spec.geometry) screen = QGuiApplication::screenAt(spec.geometry->center());
  if (screen) {
    window->setGeometry(screen->geometry());
    window->winId();  // creates the native window so it can be placed on the screen
    window->windowHandle()->setScreen(screen);
  } else if (spec.geometry) {
    window->setGeometry(*spec.geometry);
  } else {
    window->resize(1200, 800);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  if (spec.restoreSavedState) restore(window, spec);

  if (spec.fullScreen) window->showFullScreen();
  else if (window->property("tavrelinRestoreMaximised").toBool()) window->showMaximized();
  else window->show();
  if (spec.focus) {
    window->raise();
    window->activateWindow();
  }
  return window;
}

void WindowManager::restore(AppWindow* window, const WindowSpec& spec) {
  auto it = states_.find(spec.label.toStdString());
  if (it == states_.end()) return;
  const auto& saved = it->second;
  const QSize size = QSize(saved.width, saved.height).expandedTo(window->minimumSize());
  window->resize(size);
  const QRect frame(QPoint(saved.x, saved.y), size);
  if (fitsOnAScreen(frame)) window->move(saved.x, saved.y);
  window->setProperty("tavrelinRestoreMaximised", saved.maximised);
  if (saved.fullScreen) window->setWindowState(window->windowState() | Qt::WindowFullScreen);
}

void WindowManager::remember(AppWindow* window) {
  if (!stateFile_) return;
  states_[window->label().toStdString()] = window->currentState();
  windows::saveWindowStates(*stateFile_, states_);
}

void WindowManager::saveAllStates() {
  if (!stateFile_) return;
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

bool WindowManager::focus(const QString& label) {
  AppWindow* window = find(label);
  if (!window) return false;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  return true;
}

QList<AppWindow*> WindowManager::windows() const {
  QList<AppWindow*> open;
  for (const auto& [label, window] : windows_) {
    if (window) open.append(window.data());
  }
  return open;
}

QWidget* WindowManager::activeOrMain() const {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return find(QString::fromLatin1(windows::kMainLabel.data(), windows::kMainLabel.size()));
}

}  // namespace tavrelin::host
