#pragma once
// The collaboration commands of the native command set.

#include "collaboration/collaboration_host.h"
#include "commands/dispatcher.h"

namespace tavrelin {

// Registers start_collaboration_room (async), get_collaboration_room,
// stop_collaboration_room, list_collaboration_devices and
// revoke_collaboration_device. The host must outlive the dispatcher's use.
void registerCollaborationCommands(CommandDispatcher& dispatcher, collaboration::CollaborationHost& host);

}  // namespace tavrelin
