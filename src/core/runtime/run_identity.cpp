/*
 * Builds the run identifier from process id and time; whichever of setAtStartup and get runs first
 * fixes it, and both return that value afterwards.
 */
#include "runtime/run_identity.h"

#include <unistd.h>

#include "runtime/clock.h"

namespace tavrelin::runtime {

namespace {
std::string compose(std::uint64_t time) { return std::to_string(::getpid()) + "-" + std::to_string(time); }
}  // namespace

const std::string& RunIdentity::setAtStartup() {
  return value_.getOrSet([] { return compose(unixTimeMs()); });
}

const std::string& RunIdentity::get() {
  return value_.getOrSet([] { return compose(unixTimeNs()); });
}

}  // namespace tavrelin::runtime
