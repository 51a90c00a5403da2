#pragma once
// The one place where the web UI's native calls arrive. A command is a name,
// one JSON object of arguments, and either a JSON result or one fixed error
// sentence. The Qt bridge only carries calls here, so every command can be
// exercised without a window.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tavrelin {

// Objects keep their members in the order they were written, so every reply
// reaches the page with its fields in their documented order.
using Json = nlohmann::ordered_json;

// What a command answers: a JSON value, or one complete error sentence.
struct CommandOutcome {
  bool ok = true;
  Json value;          // null when the command returns nothing
  std::string error;   // set only when !ok

  static CommandOutcome success(Json v = nullptr) { return {true, std::move(v), {}}; }
  static CommandOutcome failure(std::string sentence) { return {false, nullptr, std::move(sentence)}; }
};

// The JSON text the page receives for an outcome: the result, or the error
// sentence as a JSON string. Text that is not valid UTF-8 is mended, never
// thrown on.
std::string replyText(const CommandOutcome& outcome);

using CommandReply = std::function<void(CommandOutcome)>;
using CommandHandler = std::function<CommandOutcome(const Json& args)>;

// Runs work off the caller's thread. The host passes its async runtime here;
// tests may pass an inline runner.
using BackgroundRunner = std::function<void(std::function<void()>)>;

class CommandDispatcher {
 public:
  // Sentence for a command that threw something nobody expected.
  static constexpr const char* kUnexpectedFailure = "Tavrelin could not complete that request.";

  explicit CommandDispatcher(BackgroundRunner background);
  ~CommandDispatcher();
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  // A command that runs to completion on the calling (UI) thread.
  void addSync(const std::string& name, CommandHandler handler);
  // A command that may wait (Save As window, network): it runs on the
  // background runner and replies from there.
  void addAsync(const std::string& name, CommandHandler handler);

  bool knows(const std::string& name) const;
  bool isAsync(const std::string& name) const;

  // Calls a known command. Sync commands reply before this returns; async
  // ones reply later from the background runner. Never throws. Arguments that
  // are not a JSON object are passed as an empty object's absence: handlers
  // see exactly what the page sent and must check it themselves.
  void call(const std::string& name, const Json& args, CommandReply reply) const;

  // Convenience for tests and sync callers: runs any command and waits.
  CommandOutcome callAndWait(const std::string& name, const Json& args) const;

 private:
  struct Entry {
    CommandHandler handler;
    bool async = false;
  };
  std::map<std::string, Entry> commands_;
  BackgroundRunner background_;
};

}  // namespace tavrelin
