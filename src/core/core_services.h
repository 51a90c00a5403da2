#pragma once
// What the platform-free commands need from the process around them. The
// host fills this in at start-up; tests fill it with fakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app_identity.h"
#include "crash/crash_report.h"
#include "files/save_as.h"
#include "runtime/clock.h"
#include "runtime/run_identity.h"
#include "runtime/set_once.h"

namespace tavrelin {

struct BundledSamples {
  std::string csv;
  std::string xlsx;
};

struct CoreServices {
  // CRASH_DIRECTORY: the application data folder, unset when it could not be
  // resolved. Set once by start-up, before any command runs.
  runtime::SetOnce<std::filesystem::path> crashDirectory;
  // APP_RUN_ID.
  runtime::RunIdentity runId;

  // The user's Downloads folder, or nothing when it cannot be resolved.
  std::function<std::optional<std::filesystem::path>()> downloadsFolder;
  // Shows the Save As window and blocks the calling thread until it answers.
  files::AskSaveLocation askSaveLocation;
  // Asks the shell to end the event loop with this exit code.
  std::function<void(int)> exitApp;

  BundledSamples samples;
  runtime::Clock clockMs = runtime::unixTimeMs;
  std::string appVersion = identity::kVersion;
  std::string operatingSystem = crash::operatingSystemName();
};

}  // namespace tavrelin
