/*
 * Works out engine flags from a given description of the environment, without reading or changing
 * the environment itself.
 */
#include "engine/engine_flags.h"

#include <algorithm>
#include <sstream>

namespace tavrelin::host::engine {

namespace {
constexpr const char* kNoSandbox = "--no-sandbox";
constexpr const char* kNoZygote = "--no-zygote";
constexpr const char* kDisableGpu = "--disable-gpu";
}  // namespace

// Comparing whole words keeps "--disable-gpu-compositing" from counting as "--disable-gpu".
bool hasFlag(const std::string& flags, const std::string& flag) {
  std::istringstream words(flags);
  std::string word;
  while (words >> word) {
    if (word == flag) return true;
  }
  return false;
}

std::optional<std::string> startupFlags(const EngineEnvironment& environment) {
  const std::string flags = environment.chromiumFlags.value_or(std::string());
  const bool sandboxOff = environment.sandboxDisabled || hasFlag(flags, kNoSandbox);
  // The sandbox may be off through either the variable or the flag; a flag already present is not
  // added twice.
  if (!sandboxOff || hasFlag(flags, kNoZygote)) return std::nullopt;
  // Blank flags give "--no-zygote" alone; "--no-sandbox" becomes "--no-sandbox --no-zygote".
  return flags.find_first_not_of(" \t") == std::string::npos ? std::string(kNoZygote) : flags + " " + kNoZygote;
}

bool gpuDisabled(const EngineEnvironment& environment) {
  const auto& arguments = environment.arguments;
  return std::find(arguments.begin(), arguments.end(), kDisableGpu) != arguments.end() ||
         hasFlag(environment.chromiumFlags.value_or(std::string()), kDisableGpu);
}

}  // namespace tavrelin::host::engine
