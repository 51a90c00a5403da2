/*
 * Makes a guesser of codes wait longer and longer. may_try reads the stored block times and
 * changes no record; failed records a wrong code and works out the new block, and succeeded drops
 * the address's record. Both maps are shared under one mutex, which forget_stale expects its
 * caller to hold.
 */
#include "pin_throttle.h"

#include <algorithm>

#include "guarded.h"

namespace tavrelin::collaboration {

PinThrottle::PinThrottle(PinThrottleLimits limits) : limits_(limits) {}

Clock::Instant PinThrottle::blocked_until(const AddressRecord& record) const {
  if (record.failures < limits_.free_attempts) return Clock::Instant{};
  if (record.failures >= limits_.lock_out_after) return record.last_failure + limits_.lock_out;
  auto wait = limits_.first_back_off;
  // With the defaults the 5th failure waits 1 s, the 6th 2 s and the 10th 32 s; the 11th reaches
  // 64 s and is cut to 60 s. Stopping at the cap also keeps a long run of doublings from
  // overflowing.
  for (unsigned extra = record.failures - limits_.free_attempts; extra > 0 && wait < limits_.longest_back_off; --extra)
    wait *= 2;
  return record.last_failure + std::min(wait, limits_.longest_back_off);
}

void PinThrottle::forget_stale(Clock::Instant now) {
  std::erase_if(addresses_, [&](const auto& entry) {
    const AddressRecord& record = entry.second;
    return now >= record.blocked_until && now - record.last_failure > limits_.memory;
  });
}

bool PinThrottle::may_try(const std::string& address, const std::string& link, Clock::Instant now,
                          std::chrono::seconds* retry_after) {
  Clock::Instant until{};
  const bool usable = with_lock(mutex_, [&] {
    auto found = addresses_.find(address);
    if (found == addresses_.end()) return;  // a clean record is always checked
    const AddressRecord& record = found->second;
    until = record.blocked_until;
    auto guarded = links_.find(link);
    const bool failed_here = std::find(record.links.begin(), record.links.end(), link) != record.links.end();
    // The guard applies only to an address that failed on this link, and the later of the two
    // times wins.
    if (failed_here && guarded != links_.end() && guarded->second.guarded_until > until)
      until = guarded->second.guarded_until;
  });
  if (!usable) {
    if (retry_after) *retry_after = std::chrono::seconds(1);
    return false;
  }
  if (now >= until) return true;
  // The cast drops the fraction, so the extra second keeps the answer from being too short: 1.4 s
  // left gives 2 s.
  if (retry_after)
    *retry_after = std::chrono::duration_cast<std::chrono::seconds>(until - now) + std::chrono::seconds(1);
  return false;
}

void PinThrottle::failed(const std::string& address, const std::string& link, Clock::Instant now) {
  with_lock(mutex_, [&] {
    if (addresses_.size() >= limits_.max_addresses && !addresses_.count(address)) {
      forget_stale(now);
      if (addresses_.size() >= limits_.max_addresses) {
        auto oldest = std::min_element(addresses_.begin(), addresses_.end(), [](const auto& a, const auto& b) {
          return a.second.last_failure < b.second.last_failure;
        });
        addresses_.erase(oldest);
      }
    }
    AddressRecord& record = addresses_[address];
    if (record.failures > 0 && now >= record.blocked_until && now - record.last_failure > limits_.memory)
      record = AddressRecord{};
    ++record.failures;
    record.last_failure = now;
    if (std::find(record.links.begin(), record.links.end(), link) == record.links.end()) record.links.push_back(link);
    // Must follow the updates above, since the block is derived from the new count and time.
    record.blocked_until = blocked_until(record);

    LinkRecord& guard = links_[link];
    guard.recent_failures.push_back(now);
    while (!guard.recent_failures.empty() && now - guard.recent_failures.front() > limits_.link_guard)
      guard.recent_failures.pop_front();
    if (guard.recent_failures.size() >= limits_.link_guard_after) {
      guard.guarded_until = now + limits_.link_guard;
      // Emptying the list means another full count of failures is needed before the guard is
      // renewed.
      guard.recent_failures.clear();
    }
  });
}

void PinThrottle::succeeded(const std::string& address) {
  with_lock(mutex_, [&] { addresses_.erase(address); });
}

std::size_t PinThrottle::addresses_on_record() {
  std::size_t count = 0;
  with_lock(mutex_, [&] { count = addresses_.size(); });
  return count;
}

}  // namespace tavrelin::collaboration
