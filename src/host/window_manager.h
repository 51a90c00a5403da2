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

namespace tavrelin::host {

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
  AppWindow(const WindowSpec& spec, QWebEngineProfile* profile, const CommandRouter& router);
  const QString& label() const { return label_; }
  windows::WindowState currentState() const;

 signals:
  void closing(AppWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void askPageBeforeClosing();

  QString label_;
  bool closeApproved_ = false;  // the page agreed (or could not answer): close for real
  bool askingPage_ = false;
};

class WindowManager : public QObject {
  Q_OBJECT
 public:
  WindowManager(QWebEngineProfile* profile, std::optional<std::filesystem::path> stateFile, QObject* parent);
  void setRouter(const CommandRouter* router) { router_ = router; }

  // Opens a window, or focuses the open one with that label.
  AppWindow* open(const WindowSpec& spec, bool* alreadyOpen = nullptr);
  AppWindow* find(const QString& label) const;
  bool close(const QString& label);
  bool focus(const QString& label);
  QList<AppWindow*> windows() const;
  QWidget* activeOrMain() const;

  void saveAllStates();

 private:
  void remember(AppWindow* window);
  void restore(AppWindow* window, const WindowSpec& spec);

  QWebEngineProfile* profile_;
  const CommandRouter* router_ = nullptr;
  std::optional<std::filesystem::path> stateFile_;
  windows::WindowStates states_;
  std::map<QString, QPointer<AppWindow>> windows_;
};

}  // namespace tavrelin::host
