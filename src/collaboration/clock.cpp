/*
 * Supplies monotonic and wall-clock time, either straight from the system or shifted by one shared
 * offset that moves both readings together.
 */
#include "clock.h"

namespace tavrelin::collaboration {

namespace {
class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::int64_t epoch_ms() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};
}  // namespace

std::shared_ptr<const Clock> system_clock() {
  static const auto clock = std::make_shared<const SystemClock>();
  return clock;
}

Clock::Instant ShiftableClock::now() const {
  return system_clock()->now() + std::chrono::milliseconds(offset_ms_.load());
}

std::int64_t ShiftableClock::epoch_ms() const { return system_clock()->epoch_ms() + offset_ms_.load(); }

void ShiftableClock::advance(std::chrono::milliseconds by) {
  // Zero and negative steps are ignored so that now() stays monotonic: advancing by 5000 and then
  // by -2000 leaves the offset at 5000.
  if (by.count() > 0) offset_ms_ += by.count();
}

}  // namespace tavrelin::collaboration
