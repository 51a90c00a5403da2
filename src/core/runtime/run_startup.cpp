/*
 * Ties the crash folder, run marker and fatal handlers to the start and end of a run. The previous
 * run is checked before this run's marker is written, since the new marker would otherwise look
 * like an unclean end.
 */
#include "runtime/run_startup.h"

#include <system_error>

#include "crash/fatal_handlers.h"

namespace tavrelin::runtime {

std::optional<crash::PreviousRun> beginRun(CoreServices& services, const std::optional<std::filesystem::path>& dataFolder,
                                           StartupOptions options) {
  if (!dataFolder || dataFolder->empty()) return std::nullopt;
  std::error_code ignored;
  std::filesystem::create_directories(*dataFolder, ignored);
  services.crashDirectory.set(*dataFolder);
  // Read back from the services, so the steps below use the same folder that endRun later looks
  // up.
  const auto folder = *services.crashDirectory.get();

  const auto previous = crash::checkPreviousRun(
      folder, {services.clockMs ? services.clockMs() : 0, services.appVersion, services.operatingSystem});
  crash::writeRunMarker(folder, services.runId.setAtStartup());
  if (options.installFatalHandlers) crash::installFatalHandlers(folder, services.appVersion, services.operatingSystem);
  return previous;
}

void endRun(CoreServices& services) noexcept {
  try {
    if (auto folder = services.crashDirectory.get()) crash::clearRunMarker(*folder);
  } catch (...) {
  }
}

}  // namespace tavrelin::runtime
