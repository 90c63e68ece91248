// When a window tries again after its page could not be shown: which failed
// loads it retries at all, retries after a network failure, and reloads after
// content-process crashes that back off when the crashes repeat.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace velmar {

using Milliseconds = std::chrono::milliseconds;

// What a window does when its main page fails to load.
struct FailurePlan {
  enum class Page { Offline, Certificate };
  Page page = Page::Offline;
  // Retry on a schedule and when the network comes back. Only the hosted
  // application is retried unasked: another site never learns that the
  // window keeps knocking, and a refused certificate does not get better.
  bool retry_by_itself = false;
  // The page offers "Back" to the hosted application.
  bool offer_back = false;
};

// The plan for a failed load of `url`; nothing when the shell leaves the
// failure to the web view. `hosted_origin` is the hosted application's origin
// ("https://host[:port]"), or nothing when it is no web address.
std::optional<FailurePlan> plan_for_failure(const std::string& url, platform::LoadFailure failure,
                                            const std::optional<std::string>& hosted_origin);

// The wait before retry number `attempt` (1, 2, …) of a page that failed for
// network reasons: 1 s, 2 s, 4 s, … at most a minute.
Milliseconds offline_retry_delay(unsigned attempt);

class CrashBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  // A page that stayed up this long after its reload is stable again.
  static constexpr auto kStablePeriod = std::chrono::seconds(30);
  // From this many crashes in a row on, the crash page stands in while waiting.
  static constexpr unsigned kShowPageAfter = 4;

  struct Decision {
    Milliseconds delay;  // before the reload; zero: at once
    bool show_page;      // show the built-in crash page meanwhile
  };

  // A crash at `now`: the first one in a while reloads at once; each further
  // one waits twice as long (0.5 s, 1 s, 2 s … at most 8 s).
  Decision on_crash(Clock::time_point now);
  // The page was reloaded at `now`.
  void on_reloaded(Clock::time_point now) { reloaded_at_ = now; }

 private:
  unsigned in_a_row_ = 0;
  Clock::time_point reloaded_at_{};
};

}  // namespace velmar
