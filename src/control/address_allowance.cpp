/*
 * Finds or creates the budget of an address and draws one request from it, evicting the address
 * seen longest ago when the table is full.
 */
#include "address_allowance.h"

namespace tavrelin::control {

bool AddressAllowance::take(const std::string& address, collaboration::Clock::Instant now) {
  auto found = entries_.find(address);
  if (found == entries_.end()) {
    if (entries_.size() >= max_addresses_) forget_oldest();
    found = entries_.emplace(address, Entry{collaboration::FrameBudget(limits_, now), now}).first;
  }
  // Refused requests refresh this too, so an address that keeps asking isn't evicted as idle and
  // handed a full budget.
  found->second.last_seen = now;
  return found->second.budget.take(now) == collaboration::FrameBudget::Outcome::Within;
}

void AddressAllowance::forget_oldest() {
  auto oldest = entries_.begin();
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->second.last_seen < oldest->second.last_seen) oldest = it;
  if (oldest != entries_.end()) entries_.erase(oldest);
}

}  // namespace tavrelin::control
