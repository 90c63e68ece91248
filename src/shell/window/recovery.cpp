// Retry and back-off schedules.
#include "shell/window/recovery.hpp"

#include <algorithm>

#include "base/url.hpp"

namespace velmar {

std::optional<FailurePlan> plan_for_failure(const std::string& url, platform::LoadFailure failure,
                                            const std::optional<std::string>& hosted_origin) {
  using Page = FailurePlan::Page;
  if (failure != platform::LoadFailure::Network && failure != platform::LoadFailure::Certificate) {
    return std::nullopt;
  }
  const auto parsed = Url::parse(url);
  // An unparseable url or a missing hosted origin counts as not hosted: no retry, but Back is
  // offered.
  const bool hosted = hosted_origin && parsed && parsed->origin() == *hosted_origin;
  if (failure == platform::LoadFailure::Certificate)
    return FailurePlan{Page::Certificate, false, !hosted};
  return FailurePlan{Page::Offline, hosted, !hosted};
}

Milliseconds offline_retry_delay(unsigned attempt) {
  // Attempt 0 waits like attempt 1; from attempt 7 the shift gives 64000 ms, cut to 60000 below.
  const unsigned doublings = std::min(attempt > 0 ? attempt - 1 : 0, 6u);
  return std::min(Milliseconds(1000LL << doublings), Milliseconds(60000));
}

CrashBackoff::Decision CrashBackoff::on_crash(Clock::time_point now) {
  // Uptime counts from the last on_reloaded, not the last crash.
  if (in_a_row_ == 0 || now - reloaded_at_ >= kStablePeriod) in_a_row_ = 0;
  ++in_a_row_;
  if (in_a_row_ == 1) return {Milliseconds(0), false};
  // The count is at least 2 here, so the subtraction cannot wrap: crash 2 waits 500 ms, crash 6
  // and later 8000.
  const unsigned doublings = std::min(in_a_row_ - 2, 4u);
  return {Milliseconds(500LL << doublings), in_a_row_ >= kShowPageAfter};
}

}  // namespace velmar
