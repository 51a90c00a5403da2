/*
 * Keeps handlers in a map by name and turns each call into a CommandOutcome. Unknown names are
 * answered at once; synchronous handlers, and asynchronous ones when no runner was given, run in
 * place. Both paths go through runGuarded, so a throwing handler still yields a reply. The map has
 * no lock, so registration must be finished before other threads call.
 */
#include "commands/dispatcher.h"

#include <future>

namespace tavrelin {

namespace {
CommandOutcome runGuarded(const CommandHandler& handler, const Json& args) {
  try {
    return handler(args);
  } catch (...) {
    return CommandOutcome::failure(CommandDispatcher::kUnexpectedFailure);
  }
}
}  // namespace

std::string replyText(const CommandOutcome& outcome) {
  const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  return outcome.ok ? text(outcome.value) : text(Json(outcome.error));
}

CommandDispatcher::CommandDispatcher(BackgroundRunner background) : background_(std::move(background)) {}
CommandDispatcher::~CommandDispatcher() = default;

void CommandDispatcher::addSync(const std::string& name, CommandHandler handler) {
  commands_[name] = Entry{std::move(handler), false};
}

void CommandDispatcher::addAsync(const std::string& name, CommandHandler handler) {
  commands_[name] = Entry{std::move(handler), true};
}

bool CommandDispatcher::knows(const std::string& name) const { return commands_.count(name) != 0; }

bool CommandDispatcher::isAsync(const std::string& name) const {
  auto it = commands_.find(name);
  return it != commands_.end() && it->second.async;
}

void CommandDispatcher::call(const std::string& name, const Json& args, CommandReply reply) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(CommandOutcome::failure(kUnexpectedFailure));
    return;
  }
  if (!it->second.async || !background_) {
    reply(runGuarded(it->second.handler, args));
    return;
  }
  CommandHandler handler = it->second.handler;
  try {
    // The job owns copies of the handler, arguments and reply, because the caller's objects may be
    // gone when it runs.
    background_([handler, args, reply]() { reply(runGuarded(handler, args)); });
  } catch (...) {
    reply(CommandOutcome::failure(kUnexpectedFailure));
  }
}

CommandOutcome CommandDispatcher::callAndWait(const std::string& name, const Json& args) const {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<CommandOutcome>>();
  auto future = promise->get_future();
  call(name, args, [promise](CommandOutcome outcome) { promise->set_value(std::move(outcome)); });
  return future.get();
}

}  // namespace tavrelin
