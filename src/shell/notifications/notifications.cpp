// Notification permission and the gate every notification passes.
#include "shell/notifications/notifications.hpp"

#include "base/log.hpp"
#include "shell/notifications/notification_text.hpp"
#include "velmar_page_scripts/page_scripts.hpp"

namespace velmar {

platform::UserScript notification_script() {
  return {std::string(scripts::notifications_text()), /*main_frame_only=*/false};
}

std::optional<platform::NotificationText> NotificationGate::admit(
    const platform::NotificationRequest& request, const platform::NotificationService& service) {
  const auto admission = limiter_.admit(now_());
  if (!admission.admitted) {
    if (admission.burst_began) {
      log::warning("notifications come too fast: dropping those beyond " + std::to_string(kLimit) +
                   " in " + std::to_string(kWindow.count()) + " seconds");
    }
    return std::nullopt;
  }
  // Escaping for a service that shows plain text only costs looks; not
  // escaping for one that renders markup lets the page draw links and images.
  return notification_text(request, service.body_markup.value_or(true));
}

}  // namespace velmar
