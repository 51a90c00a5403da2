#pragma once
// Every window of the app: a web view on the app's origin with its own
// bridge, all sharing one web profile (so localStorage and BroadcastChannel
// are shared). Keeps each label's size, position and state in
// `.window-state.json` and restores it when the label opens again.

#include <QPointer>
#include <QRect>
#include <QWebEngineView>
#include <filesystem>
#include <map>
#include <optional>

#include "windows/window_state_file.h"

class QWebEngineProfile;
class QScreen;

namespace tavrelin::control {
class PageLink;
}

namespace tavrelin::host {

class Bridge;
class CommandRouter;

struct WindowSpec {
  QString label;
  QString path = QStringLiteral("/");  // on the app's origin, with query and fragment
  QString title = QStringLiteral("Tavrelin");
  std::optional<QRect> geometry;       // logical pixels; centred on the primary screen when absent
  QScreen* screen = nullptr;           // full-screen target
  QSize minimumSize;
  bool fullScreen = false;
  bool decorations = true;
  bool transparent = false;
  bool resizable = true;
  bool focus = true;
  bool restoreSavedState = false;      // apply the label's saved state, if any
};

class AppWindow : public QWebEngineView {
  Q_OBJECT
 public:
  AppWindow(const WindowSpec& spec, QWebEngineProfile* profile, const CommandRouter& router,
            control::PageLink* control = nullptr);
  const QString& label() const { return label_; }
  Bridge* bridge() const { return bridge_; }
  bool isOutput() const;
  windows::WindowState currentState() const;

  // Full screen on `screen` (null: where the window already is), taking the
  // focus only when asked; or an ordinary window with a title bar centred on
  // `screen`, without the focus.
  void showFullScreenOn(QScreen* screen, bool focus);
  void showWindowedOn(QScreen* screen);
  // Closes the main window without asking again.
  void closeForReal();

 signals:
  void closing(AppWindow* window);
  // The operator confirmed the host's own quit question: the displays go,
  // then this window closes.
  void quitConfirmed(AppWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void askPageBeforeClosing();
  void askOperatorNatively();

  QString label_;
  Bridge* bridge_ = nullptr;
  bool closeApproved_ = false;  // the page or the operator agreed: close for real
  bool askingPage_ = false;
  bool pageFailed_ = false;     // the renderer is gone until the next load
  QPointer<QWidget> quitQuestion_;
};

class WindowManager : public QObject {
  Q_OBJECT
 public:
  WindowManager(QWebEngineProfile* profile, std::optional<std::filesystem::path> stateFile, QObject* parent);
  void setRouter(const CommandRouter* router) { router_ = router; }
  // The remote control's link, handed to the main window's bridge.
  void setControl(control::PageLink* control) { control_ = control; }

  // Opens a window, or focuses the open one with that label.
  AppWindow* open(const WindowSpec& spec, bool* alreadyOpen = nullptr);
  AppWindow* find(const QString& label) const;
  bool close(const QString& label);
  bool focus(const QString& label);
  QList<AppWindow*> windows() const;
  QWidget* activeOrMain() const;
  AppWindow* mainWindow() const;
  void closeOutputWindows();

  void saveAllStates();

 private:
  void remember(AppWindow* window);
  void restore(AppWindow* window, const WindowSpec& spec);
  void watchOutput(AppWindow* window);
  // Whether a new display window covers the monitor the operator's window is on.
  bool coversOperator(AppWindow* window, QScreen* screen, const WindowSpec& spec) const;
  QScreen* operatorScreen(const QScreen* except = nullptr) const;
  void screenRemoved(QScreen* screen);
  void screenAdded(QScreen* screen);
  void tellMainWindow(const QString& event, AppWindow* display);

  QWebEngineProfile* profile_;
  const CommandRouter* router_ = nullptr;
  control::PageLink* control_ = nullptr;
  std::optional<std::filesystem::path> stateFile_;
  windows::WindowStates states_;
  std::map<QString, QPointer<AppWindow>> windows_;
  // Display windows moved off a monitor that went away, by label, with the
  // monitor's name and place so the display goes back when it returns.
  struct Displaced {
    QString screenName;
    QRect screenGeometry;
  };
  std::map<QString, Displaced> displaced_;
};

}  // namespace tavrelin::host
