#pragma once
// Runs a step under a mutex and reports an unusable lock instead of throwing,
// so every caller can choose its own fallback for that case.

#include <mutex>
#include <system_error>

namespace tavrelin::collaboration {

template <typename Step>
bool with_lock(std::mutex& mutex, Step&& step) {
  std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error&) {
    return false;
  }
  step();
  return true;
}

}  // namespace tavrelin::collaboration
