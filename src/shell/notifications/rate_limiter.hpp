// RateLimiter: at most `limit` events in any window of `window`; the rest are
// dropped. Pure: the caller says what time it is.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace velmar {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Admission {
    bool admitted = false;
    // The first event dropped since the last admitted one: a burst begins.
    bool burst_began = false;
  };

  RateLimiter(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // Admits an event at `now` (never earlier than the previous call's) when
  // fewer than `limit` were admitted in the window that ends at `now`.
  Admission admit(Clock::time_point now);

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> admitted_;  // within the last window, oldest first
  bool dropping_ = false;
};

}  // namespace velmar
