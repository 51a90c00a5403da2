#pragma once
// The host's start-up steps that need no window, in their fixed order:
// create the application data folder and fix CRASH_DIRECTORY, check how the
// previous run ended, fix APP_RUN_ID and write the run marker, install the
// fatal-failure handlers. And the matching exit step.

#include <filesystem>
#include <optional>

#include "core_services.h"
#include "crash/run_markers.h"

namespace tavrelin::runtime {

struct StartupOptions {
  bool installFatalHandlers = true;  // tests simulate starts without them
};

// `dataFolder` is nothing when the platform could not resolve it: then no
// marker, no report and no handlers for this run. Answers how the previous
// run ended (nothing when there is no folder).
std::optional<crash::PreviousRun> beginRun(CoreServices& services, const std::optional<std::filesystem::path>& dataFolder,
                                           StartupOptions options = {});

// The exit event: deletes the run marker (errors ignored).
void endRun(CoreServices& services) noexcept;

}  // namespace tavrelin::runtime
