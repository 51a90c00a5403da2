/*
 * Tries the core commands first, so a name known to both sides never reaches the shell. The window
 * check applies to shell operations alone.
 */
#include "command_router.h"

#include "windows/window_labels.h"

namespace tavrelin::host {

void CommandRouter::route(const std::string& caller, const std::string& name, const Json& args,
                          const CommandReply& reply) const {
  if (commands_.knows(name)) {
    commands_.call(name, args, reply);
    return;
  }
  if (!shell_.knows(name)) {
    reply(CommandOutcome::failure(CommandDispatcher::kUnexpectedFailure));
    return;
  }
  if (!windows::mayUseShellOperations(caller)) {
    reply(CommandOutcome::failure(kShellOperationRefused));
    return;
  }
  // The reply is sent after the try block, so an exception from it cannot cause a second reply.
  CommandOutcome outcome;
  try {
    outcome = shell_.run(name, args, caller);
  } catch (...) {
    outcome = CommandOutcome::failure(CommandDispatcher::kUnexpectedFailure);
  }
  reply(std::move(outcome));
}

}  // namespace tavrelin::host
