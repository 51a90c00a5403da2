#pragma once
// APP_RUN_ID: "<process id>-<Unix time>". Start-up fixes it with the time in
// milliseconds; when start-up could not (no application data folder) the
// first reader fixes it with the time in nanoseconds.

#include <string>

#include "runtime/set_once.h"

namespace tavrelin::runtime {

class RunIdentity {
 public:
  // Start-up form (milliseconds). Does nothing when already set.
  const std::string& setAtStartup();
  // The identifier, setting it lazily (nanoseconds) on first use.
  const std::string& get();

 private:
  SetOnce<std::string> value_;
};

}  // namespace tavrelin::runtime
