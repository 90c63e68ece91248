// The page script of origins that may notify, and which of their
// notifications reach the desktop, with what text.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "shell/notifications/rate_limiter.hpp"

namespace velmar {

// The page script, for every frame of an origin that may notify: requestPermission()
// answers "granted" at once where it is granted, and a NUL in a text reaches
// the shell (as another control character) instead of ending the text.
platform::UserScript notification_script();

// At most 10 notifications in any 10 seconds, a replacement of one with the
// same tag included; one log line for each burst dropped. Main thread only.
class NotificationGate {
 public:
  using Clock = RateLimiter::Clock;
  static constexpr std::size_t kLimit = 10;
  static constexpr std::chrono::seconds kWindow{10};

  explicit NotificationGate(std::function<Clock::time_point()> now = Clock::now)
      : now_(std::move(now)) {}

  // The texts to send for `request`, or nothing when it is dropped. A service
  // that has not said whether it renders markup is taken to render it.
  std::optional<platform::NotificationText> admit(const platform::NotificationRequest& request,
                                                  const platform::NotificationService& service);

 private:
  std::function<Clock::time_point()> now_;
  RateLimiter limiter_{kLimit, kWindow};
};

}  // namespace velmar
