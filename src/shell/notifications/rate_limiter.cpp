/*
 * Keeps the times of admitted events: admit first discards those that have left the window, then
 * compares the rest with the limit.
 */
#include "shell/notifications/rate_limiter.hpp"

namespace velmar {

// Dropped events are not stored, so a steady flood cannot extend its own blocking. An event
// exactly one window old no longer counts.
RateLimiter::Admission RateLimiter::admit(Clock::time_point now) {
  while (!admitted_.empty() && now - admitted_.front() >= window_) admitted_.pop_front();
  if (admitted_.size() < limit_) {
    admitted_.push_back(now);
    dropping_ = false;
    return {.admitted = true};
  }
  // Read before the flag is set, so only the first drop in a row reports a burst.
  const bool began = !dropping_;
  dropping_ = true;
  return {.admitted = false, .burst_began = began};
}

}  // namespace velmar
