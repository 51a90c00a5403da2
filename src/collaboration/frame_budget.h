#pragma once
// The frame allowance of one connection, beside the shared limit of its
// join link: a bucket of `burst` frames that refills at a steady pace. Every
// data frame takes from it, whatever becomes of the frame afterwards, so
// garbage and refused frames cost as much as good ones. A connection that
// keeps sending with the bucket empty is over its allowance and is closed.

#include <algorithm>
#include <chrono>

#include "clock.h"
#include "room_limits.h"

namespace tavrelin::collaboration {

class FrameBudget {
 public:
  enum class Outcome { Within, Over, Exhausted };

  FrameBudget(FrameBudgetLimits limits, Clock::Instant now) : limits_(limits), tokens_(limits.burst), last_(now) {}

  // Takes one frame's allowance. Over: refuse this frame. Exhausted: the
  // connection stayed over its allowance too long; close it.
  Outcome take(Clock::Instant now) {
    if (now > last_) {
      tokens_ = std::min(limits_.burst,
                         tokens_ + std::chrono::duration<double>(now - last_).count() * limits_.refill_per_second);
      last_ = now;
    }
    if (tokens_ >= 1) {
      tokens_ -= 1;
      over_in_a_row_ = 0;
      return Outcome::Within;
    }
    return ++over_in_a_row_ >= limits_.refused_before_disconnect ? Outcome::Exhausted : Outcome::Over;
  }

 private:
  FrameBudgetLimits limits_;
  double tokens_;
  Clock::Instant last_;
  unsigned over_in_a_row_ = 0;
};

}  // namespace tavrelin::collaboration
