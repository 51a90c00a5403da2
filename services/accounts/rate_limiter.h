#pragma once
// Counts attempts per key in a sliding window; used to slow down password
// guessing on sign-in (by e-mail address and by client address).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavrelin::accounts {

class RateLimiter {
 public:
  RateLimiter(int limit, std::int64_t windowMs) : limit_(limit), windowMs_(windowMs) {}

  // Records an attempt at `nowMs`; false when the key already used its
  // allowance in the window (the attempt is then not counted).
  bool allow(const std::string& key, std::int64_t nowMs);

 private:
  int limit_;
  std::int64_t windowMs_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::int64_t>> attempts_;
  std::int64_t lastSweep_ = 0;
};

}  // namespace tavrelin::accounts
