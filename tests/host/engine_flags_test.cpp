/*
 * Checks two decisions taken from the engine's settings: which flags to set at startup, and
 * whether the GPU is off. startupFlags gives nullopt when there is nothing to change, otherwise
 * the complete flag text with the operator's own flags first.
 */
#include <gtest/gtest.h>

#include "engine/engine_flags.h"

using tavrelin::host::engine::EngineEnvironment;
using tavrelin::host::engine::gpuDisabled;
using tavrelin::host::engine::startupFlags;

namespace {

struct FlagsCase {
  const char* name;
  // Holds, in order, whether the environment turns the sandbox off, the engine's flags if set, and
  // the command-line arguments.
  EngineEnvironment environment;
  std::optional<std::string> expected;
};

}  // namespace

TEST(EngineFlags, ZygoteIsSkippedOnlyWhenTheSandboxIsAlreadyOff) {
  // Flags count as whole words, so --no-sandboxes does not turn the sandbox off. Blank flags leave
  // no stray spaces before --no-zygote.
  const FlagsCase cases[] = {
      // The engine refuses --no-zygote with its sandbox on: it would not start.
      {"sandbox on, no flags", {false, std::nullopt, {}}, std::nullopt},
      {"sandbox on, other flags", {false, "--disable-gpu", {}}, std::nullopt},
      {"a longer word is not --no-sandbox", {false, "--no-sandboxes --disable-gpu", {}}, std::nullopt},
      {"sandbox off by the environment", {true, std::nullopt, {}}, "--no-zygote"},
      {"empty flags kept clean", {true, "  ", {}}, "--no-zygote"},
      {"the operator's flags are kept", {true, "--disable-gpu --lang=en-GB", {}}, "--disable-gpu --lang=en-GB --no-zygote"},
      {"sandbox off by a flag", {false, "--disable-gpu --no-sandbox", {}}, "--disable-gpu --no-sandbox --no-zygote"},
      {"already asked for", {true, "--no-zygote", {}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(startupFlags(c.environment), c.expected) << c.name;
}

TEST(EngineFlags, GpuIsOffOnlyWhenTheEngineIsToldSo) {
  struct GpuCase {
    const char* name;
    EngineEnvironment environment;
    bool off;
  };
  // Either source is enough, the arguments or the engine's flags. Two rows hold longer flags that
  // begin with --disable-gpu, which a plain text search would take for it.
  const GpuCase cases[] = {
      {"nothing said", {false, std::nullopt, {}}, false},
      {"other arguments", {false, "--lang=en-GB", {"--restore", "--disable-gpu-vsync"}}, false},
      {"on the command line", {false, std::nullopt, {"--disable-gpu"}}, true},
      {"after the engine's own marker", {false, std::nullopt, {"--webEngineArgs", "--disable-gpu"}}, true},
      {"in the engine's flags", {false, "--no-sandbox --disable-gpu", {}}, true},
      {"a longer flag is not it", {false, "--disable-gpu-compositing", {}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(gpuDisabled(c.environment), c.off) << c.name;
}
