/*
 * Reads the system's wall clock as unsigned Unix time, in milliseconds or nanoseconds. That clock
 * can be set back, so later calls may return smaller values.
 */
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace tavrelin::runtime {

// Unix time in milliseconds; 0 when the clock is before 1970.
inline std::uint64_t unixTimeMs() noexcept {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

inline std::uint64_t unixTimeNs() noexcept {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A negative count would turn into a huge number when cast to unsigned, so it becomes 0.
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

using Clock = std::function<std::uint64_t()>;

}  // namespace tavrelin::runtime
