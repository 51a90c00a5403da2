#pragma once
// Where a page's call goes: the program's commands to the core dispatcher
// (every window may call them), everything else to the shell's own
// operations, which only the app's known windows may use.

#include <functional>
#include <string>

#include "commands/dispatcher.h"

namespace tavrelin::host {

inline constexpr const char* kShellOperationRefused = "Tavrelin cannot use that feature in this window.";

// The shell's own operations (windows, monitors, restart).
class ShellOperations {
 public:
  virtual ~ShellOperations() = default;
  virtual bool knows(const std::string& name) const = 0;
  // Runs on the UI thread; `caller` is the calling window's label.
  virtual CommandOutcome run(const std::string& name, const Json& args, const std::string& caller) = 0;
};

class CommandRouter {
 public:
  CommandRouter(const CommandDispatcher& commands, ShellOperations& shell) : commands_(commands), shell_(shell) {}

  // Called on the UI thread. `reply` may be called on another thread (async
  // commands); the caller marshals it back.
  void route(const std::string& caller, const std::string& name, const Json& args, const CommandReply& reply) const;

 private:
  const CommandDispatcher& commands_;
  ShellOperations& shell_;
};

}  // namespace tavrelin::host
