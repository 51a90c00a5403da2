#pragma once
// The program's own native commands that need no window: quitting, the run
// identifier, file saves, crash reports and the update-restart marker.

#include "commands/dispatcher.h"
#include "core_services.h"

namespace tavrelin {

// `services` must outlive the dispatcher.
void registerCoreCommands(CommandDispatcher& dispatcher, CoreServices& services);

}  // namespace tavrelin
