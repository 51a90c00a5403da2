#pragma once
// How many requests each source address may make: one frame budget (a burst
// that refills at a steady pace) per address, remembered for a bounded
// number of addresses. Used on the listener's one thread only.

#include <cstddef>
#include <string>
#include <unordered_map>

#include "collaboration/clock.h"
#include "collaboration/frame_budget.h"

namespace tavrelin::control {

class AddressAllowance {
 public:
  AddressAllowance(collaboration::FrameBudgetLimits limits, std::size_t max_addresses)
      : limits_(limits), max_addresses_(max_addresses) {}

  // Takes one request's allowance from `address`; false when it has none.
  bool take(const std::string& address, collaboration::Clock::Instant now);

  std::size_t remembered() const { return entries_.size(); }

 private:
  struct Entry {
    collaboration::FrameBudget budget;
    collaboration::Clock::Instant last_seen;
  };
  void forget_oldest();

  collaboration::FrameBudgetLimits limits_;
  std::size_t max_addresses_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tavrelin::control
