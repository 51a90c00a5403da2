#include "rate_limiter.h"

namespace tavrelin::accounts {

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  const std::int64_t cutoff = nowMs - windowMs_;
  // Forget idle keys now and then so a flood of distinct keys cannot grow the map forever.
  if (nowMs - lastSweep_ > windowMs_) {
    for (auto it = attempts_.begin(); it != attempts_.end();) {
      while (!it->second.empty() && it->second.front() <= cutoff) it->second.pop_front();
      it = it->second.empty() ? attempts_.erase(it) : std::next(it);
    }
    lastSweep_ = nowMs;
  }
  auto& times = attempts_[key];
  while (!times.empty() && times.front() <= cutoff) times.pop_front();
  if (static_cast<int>(times.size()) >= limit_) return false;
  times.push_back(nowMs);
  return true;
}

}  // namespace tavrelin::accounts
