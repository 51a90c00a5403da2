/*
 * Raises the process's descriptor limit and counts open connections in total and per address under
 * one lock. Each admitted connection needs exactly one release, or the counts drift.
 */
#include "connection_caps.h"

#include <sys/resource.h>

#include <climits>

namespace tavrelin::collaboration {

std::size_t raise_descriptor_limit() {
  rlimit limit{};
  // Zero is also the answer when the limit cannot be read. If raising it fails, the old soft limit
  // is returned.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
#if defined(__APPLE__)
    // macOS refuses an unlimited soft limit; OPEN_MAX is what it takes.
    if (raised.rlim_cur == RLIM_INFINITY || raised.rlim_cur > OPEN_MAX) raised.rlim_cur = OPEN_MAX;
#endif
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? 0 : static_cast<std::size_t>(limit.rlim_cur);
}

ConnectionCaps::Admission ConnectionCaps::admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The total is checked first, so a full room adds no map entry for a new address.
  if (open_ >= total_) return Admission::OverTotal;
  std::size_t& from_address = by_address_[address];
  if (from_address >= per_address_) return Admission::OverAddress;
  ++from_address;
  ++open_;
  return Admission::Admitted;
}

void ConnectionCaps::release(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = by_address_.find(address);
  if (found == by_address_.end()) return;
  // Erasing at zero keeps past addresses from piling up in the map.
  if (--found->second == 0) by_address_.erase(found);
  --open_;
}

std::size_t ConnectionCaps::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

std::size_t ConnectionCaps::open_from(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = by_address_.find(address);
  return found == by_address_.end() ? 0 : found->second;
}

}  // namespace tavrelin::collaboration
