// Web notifications on GTK: the origins the shell names may notify, their
// delivery to the desktop's notification service on the session bus, and
// clicks there reported back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace velmar::gtk {

// Grants the notification permission to exactly these origins from the
// start; pages of other origins are never granted it.
void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& origins);

// Answers the web view's permission requests for notifications, shows its
// notifications on the desktop under `identity` (which must outlive the view)
// with the texts its window's events choose, and reports a click on one of
// them to those events.
void watch_notifications(WebKitWebView* view, const platform::AppIdentity& identity);

// What the notification service said it can do, so far.
platform::NotificationService notification_service();

// Shows a notification of the shell's own, as platform::Desktop::notify.
std::uint64_t show_notice(const platform::AppIdentity& identity,
                          const platform::DesktopNotice& notice, std::uint64_t replaces,
                          std::function<void(const std::string& key)> on_action);

}  // namespace velmar::gtk
