#pragma once
// Time sources for the room. The room's lifetime and the rate windows run on
// a monotonic clock; message time stamps and device records use wall-clock
// epoch milliseconds. Tests and fixtures shift both without sleeping.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tavrelin::collaboration {

class Clock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual std::int64_t epoch_ms() const = 0;
};

// The process's real clocks.
std::shared_ptr<const Clock> system_clock();

// The real clocks plus an offset that only ever grows, as if time had passed.
class ShiftableClock final : public Clock {
 public:
  Instant now() const override;
  std::int64_t epoch_ms() const override;
  void advance(std::chrono::milliseconds by);

 private:
  std::atomic<std::int64_t> offset_ms_{0};
};

}  // namespace tavrelin::collaboration
