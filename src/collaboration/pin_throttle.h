#pragma once
// Slows down guessing of the room code. Wrong codes are counted per source
// address (a few are free, then each waits twice as long as the one before,
// then the address is locked out for a while) and per join link (many wrong
// codes on one link put it on guard: addresses with a wrong code on record
// for it wait until the guard ends). An address without a wrong code on
// record is always let through to the check, so a right code typed on
// another phone is never slowed by someone else's guessing.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "clock.h"
#include "room_limits.h"

namespace tavrelin::collaboration {

class PinThrottle {
 public:
  explicit PinThrottle(PinThrottleLimits limits = {});

  // Whether an attempt from `address` on `link` may have its code checked
  // now. When not, `retry_after` says how long the caller should wait. An
  // unusable lock refuses.
  bool may_try(const std::string& address, const std::string& link, Clock::Instant now,
               std::chrono::seconds* retry_after = nullptr);
  // A wrong code from `address` on `link`.
  void failed(const std::string& address, const std::string& link, Clock::Instant now);
  // A right code: the address starts afresh.
  void succeeded(const std::string& address);
  // Addresses with a wrong code on record.
  std::size_t addresses_on_record();

 private:
  struct AddressRecord {
    unsigned failures = 0;
    Clock::Instant last_failure{};
    Clock::Instant blocked_until{};
    std::vector<std::string> links;  // links it sent a wrong code on
  };
  struct LinkRecord {
    std::deque<Clock::Instant> recent_failures;
    Clock::Instant guarded_until{};
  };

  Clock::Instant blocked_until(const AddressRecord& record) const;
  void forget_stale(Clock::Instant now);

  const PinThrottleLimits limits_;
  std::mutex mutex_;
  std::map<std::string, AddressRecord> addresses_;
  std::map<std::string, LinkRecord> links_;
};

}  // namespace tavrelin::collaboration
