#pragma once
// The shell's own operations, open to the app's known windows: monitors,
// opening, closing, focusing and listing windows, and restarting the app.
//
//   list_monitors  {}                      → [{id, name, systemName, x, y, width, height, scaleFactor, primary}]
//   create_window  {label, url, title?, monitorId?, x?, y?, width?, height?,
//                   fullscreen?, decorations?, transparent?, resizable?, focus?}
//                                          → {label, alreadyOpen}
//   close_window   {label}                 → true when a window was closed
//   focus_window   {label}                 → true when a window was focused
//   list_windows   {}                      → [{label, url, title, visible, focused, fullScreen}]
//   restart_app    {}                      → null; the app starts again

#include <functional>

#include "command_router.h"

namespace tavrelin::host {

class WindowManager;

// The exit code with which the event loop ends for `restart_app`: the host
// starts the executable again after its orderly shutdown.
inline constexpr int kRestartExitCode = 75;

class WindowOperations : public ShellOperations {
 public:
  // `beforeRestart` runs just before a restart (the exit path's own step).
  WindowOperations(WindowManager& windows, std::function<void()> beforeRestart);
  bool knows(const std::string& name) const override;
  CommandOutcome run(const std::string& name, const Json& args, const std::string& caller) override;

 private:
  CommandOutcome createWindow(const Json& args);
  WindowManager& windows_;
  std::function<void()> beforeRestart_;
};

}  // namespace tavrelin::host
