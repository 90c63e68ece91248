// What a page's notification may put on the desktop: texts that cannot carry
// markup or control characters, cut to a length the desktop can show.
#pragma once

#include <cstddef>

#include "platform/platform.hpp"

namespace velmar {

// Longest title and body, in Unicode characters, the ellipsis included.
inline constexpr std::size_t kNotificationTitleMax = 200;
inline constexpr std::size_t kNotificationBodyMax = 1000;

// The texts to send for `request`. Control characters become spaces (a line
// feed in the body stays a line break) and invalid UTF-8 becomes U+FFFD; a
// text too long ends in "…". When `body_markup` the body's `&`, `<` and `>`
// are escaped, so the service shows them as text; the title is never markup.
platform::NotificationText notification_text(const platform::NotificationRequest& request,
                                             bool body_markup);

}  // namespace velmar
