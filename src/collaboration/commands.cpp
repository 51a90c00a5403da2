/*
 * Connects the named commands to the collaboration host and turns each host answer into a command
 * outcome. The handlers keep a reference to the host, not a copy.
 */
#include "commands.h"

namespace tavrelin {

namespace {
CommandOutcome to_outcome(collaboration::HostAnswer answer) {
  if (!answer.ok) return CommandOutcome::failure(std::move(answer.error));
  return CommandOutcome::success(std::move(answer.value));
}
}  // namespace

void registerCollaborationCommands(CommandDispatcher& dispatcher, collaboration::CollaborationHost& host) {
  dispatcher.addAsync("start_collaboration_room", [&host](const Json&) { return to_outcome(host.start_room()); });
  dispatcher.addSync("get_collaboration_room", [&host](const Json&) { return to_outcome(host.get_room()); });
  dispatcher.addSync("stop_collaboration_room", [&host](const Json&) { return to_outcome(host.stop_room()); });
  dispatcher.addSync("list_collaboration_devices", [&host](const Json&) { return to_outcome(host.list_devices()); });
  dispatcher.addSync("revoke_collaboration_device", [&host](const Json& args) {
    // The type and presence checks come first because indexing a const JSON object with a missing
    // key is undefined. The pointer refers into args, so the id is not copied here. A missing or
    // non-string id gets the same error as a malformed one.
    const auto* device_id = args.is_object() && args.contains("deviceId") && args["deviceId"].is_string()
                                ? &args["deviceId"].get_ref<const std::string&>()
                                : nullptr;
    if (!device_id) return CommandOutcome::failure(collaboration::kInvalidDeviceId);
    return to_outcome(host.revoke_device(*device_id));
  });
}

}  // namespace tavrelin
