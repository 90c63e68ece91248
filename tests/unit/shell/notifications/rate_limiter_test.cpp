// At most so many events in any window of time, bursts of drops marked once.
#include "shell/notifications/rate_limiter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar {
namespace {

using namespace std::chrono_literals;

struct Step {
  std::chrono::milliseconds at;
  bool admitted;
  bool burst_began;
};

TEST(RateLimiterTest, SlidingWindowAndBursts) {
  // Three in any second.
  const std::vector<Step> steps = {
      {0ms, true, false},     {0ms, true, false},    {400ms, true, false},
      {500ms, false, true},   {900ms, false, false},  // the same burst: marked once
      {999ms, false, false},  {1000ms, true, false},  // the first two leave the window
      {1000ms, true, false},  {1000ms, false, true},  // a new burst after an admitted one
      {1399ms, false, false}, {1400ms, true, false}, {5000ms, true, false},
      {5000ms, true, false},  {5000ms, true, false}, {5000ms, false, true},
  };
  RateLimiter limiter(3, 1s);
  const RateLimiter::Clock::time_point start{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(steps[i].at.count()) +
                 " ms");
    const auto admission = limiter.admit(start + steps[i].at);
    EXPECT_EQ(admission.admitted, steps[i].admitted);
    EXPECT_EQ(admission.burst_began, steps[i].burst_began);
  }
}

}  // namespace
}  // namespace velmar
