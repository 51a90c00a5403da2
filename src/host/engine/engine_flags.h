#pragma once
// The web engine's command-line flags the host adds at start-up, without Qt.

#include <optional>
#include <string>
#include <vector>

namespace tavrelin::host::engine {

// What the engine reads from the environment before it starts.
struct EngineEnvironment {
  bool sandboxDisabled = false;            // QTWEBENGINE_DISABLE_SANDBOX is set (any value)
  std::optional<std::string> chromiumFlags;  // QTWEBENGINE_CHROMIUM_FLAGS, when set
  std::vector<std::string> arguments;      // the app's command line, without the program
};

// True when `flags` (space-separated) holds `flag` as a whole word.
bool hasFlag(const std::string& flags, const std::string& flag);

// The engine's flags with what speeds up start-up added, or nothing when
// they are to stay as they are.
//
// Without the sandbox, child processes need no zygote: the engine then
// starts the page's process directly instead of first starting two zygote
// processes, which costs start-up a few hundred milliseconds on a busy
// machine. With the sandbox on, the zygote is what sets it up, so nothing is
// added (the engine refuses --no-zygote without --no-sandbox).
std::optional<std::string> startupFlags(const EngineEnvironment& environment);

// True when the engine is told to draw without the GPU (--disable-gpu on the
// command line or in QTWEBENGINE_CHROMIUM_FLAGS, as on a headless machine).
// The windows then compose the pages in software too: setting up OpenGL for
// them would only cost start-up time.
bool gpuDisabled(const EngineEnvironment& environment);

}  // namespace tavrelin::host::engine
